/*
 * Keeps friend requests and friendships between accounts and answers the routes that list, create,
 * accept and delete them. A request moves from requests_ to friendships_ when the asked user
 * accepts it, and disappears when that user refuses it or the sender withdraws it. Handlers first
 * turn the token into a user and then act only on records that user takes part in. The three lists
 * and the name search share one builder for their rows, which also applies the body shape chosen
 * for the route. The mutex is not recursive, so it is released before the row builder or the push
 * callback runs.
 */
#include "cloud_friends.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "cloud_devices.h"
#include "cloud_reply.h"

namespace devsim {
namespace {

int64_t idParam(const HttpRequest& request) {
  // Parsed as 64 bits, because 2147483653 is already past the largest 32-bit signed value. Text
  // that is no number gives 0, which no stored record has, so the caller gets a "not found" reply.
  return std::strtoll(request.params.at("id").c_str(), nullptr, 10);
}

int64_t suidOf(const HttpRequest& request) {
  // The id is expected as a JSON string, the form in which the lists send it. A JSON number, a
  // missing key or a body that does not parse yields an empty string and so 0.
  const QJsonValue suid =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object().value("suid");
  bool ok = false;
  const qlonglong id = suid.toString().toLongLong(&ok);
  return ok ? id : 0;
}

}  // namespace

CloudFriends::CloudFriends(CloudAccounts& accounts, Notify notify)
    : accounts_(accounts), notify_(std::move(notify)) {
  const int64_t demo = accounts_.userNamed(CloudAccounts::kDemoUser)->id;
  const int64_t friendId = accounts_.userNamed(CloudDevices::kFriendUser)->id;
  const int64_t pal = accounts_.userNamed(CloudDevices::kPalUser)->id;
  const int64_t neighbour = accounts_.userNamed(CloudDevices::kNeighbourUser)->id;
  // No lock is needed while the object is still being built. The pal's request gets id 2147483653,
  // the one to the neighbour 2147483654, and the friendship 4294967297, which cut to 32 bits would
  // read as 1.
  requests_.push_back({nextRequestId_++, pal, demo});
  requests_.push_back({nextRequestId_++, demo, neighbour});
  friendships_.push_back({nextFriendshipId_++, demo, friendId});
}

void CloudFriends::install(HttpsServer& cloud) {
  // One handler serves the three lists and tells them apart by route. The pointer is captured by
  // value and refers to a static constant, so it stays valid after the loop.
  for (const char* route : {kReceivedRoute, kSentRoute, kFriendsRoute}) {
    cloud.route("GET", route, [this, route](const HttpRequest& r) { return list(r, route); });
  }
  cloud.route("GET", kSearchRoute, [this](const HttpRequest& r) { return search(r); });
  // The sent and friends paths carry two meanings each: GET lists, while POST asks for or accepts
  // a friendship.
  cloud.route("POST", kSentRoute, [this](const HttpRequest& r) { return ask(r); });
  cloud.route("POST", kFriendsRoute, [this](const HttpRequest& r) { return accept(r); });
  cloud.route("DELETE", kRefuseRoute, [this](const HttpRequest& r) { return refuse(r); });
  cloud.route("DELETE", kWithdrawRoute, [this](const HttpRequest& r) { return withdraw(r); });
  cloud.route("DELETE", kRemoveRoute, [this](const HttpRequest& r) { return remove(r); });
}

std::string CloudFriends::request(int64_t from, int64_t to) {
  const auto asker = accounts_.byId(from);
  const auto asked = accounts_.byId(to);
  // An unknown user on either side and a request to oneself get the same word.
  if (!asker || !asked || from == to) return "suid error";
  {
    std::lock_guard lock(mutex_);
    for (const auto& f : friendships_) {
      // A friendship has no direction, so both orders of the pair count as existing.
      if ((f.a == from && f.b == to) || (f.a == to && f.b == from)) return "friend exist";
    }
    for (const auto& r : requests_) {
      // Only the same direction is a duplicate. While the pal's request to the demo user waits,
      // the demo user can still ask the pal.
      if (r.from == from && r.to == to) return "suid exist";
    }
    requests_.push_back({nextRequestId_++, from, to});
  }
  // Sent after the lock is gone, so the callback may call back into this class without a deadlock,
  // and the request is already listed when the push goes out.
  if (notify_) {
    const QJsonObject push{
        {"type", kFriendRequestType},
        {"aps", QJsonObject{{"alert", QString::fromStdString(asker->username) +
                                          QStringLiteral(" wants to be your friend")}}}};
    notify_(asked->username, QJsonDocument(push).toJson(QJsonDocument::Compact).toStdString());
  }
  return "success";
}

std::vector<FriendRequest> CloudFriends::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<Friendship> CloudFriends::friendships() const {
  std::lock_guard lock(mutex_);
  return friendships_;
}

void CloudFriends::clear() {
  std::lock_guard lock(mutex_);
  // Only the records are dropped; the shapes set for the lists stay in force.
  requests_.clear();
  friendships_.clear();
}

FriendRequest CloudFriends::add(FriendRequest request) {
  std::lock_guard lock(mutex_);
  // A given id is stored unchecked, so tests can place chosen or repeated ids.
  if (request.id == 0) request.id = nextRequestId_++;
  requests_.push_back(request);
  return request;
}

Friendship CloudFriends::befriend(int64_t a, int64_t b) {
  std::lock_guard lock(mutex_);
  friendships_.push_back({nextFriendshipId_++, a, b});
  return friendships_.back();
}

void CloudFriends::setListShape(const std::string& route, ListShape shape) {
  std::lock_guard lock(mutex_);
  shapes_[route] = shape;
}

HttpResponse CloudFriends::list(const HttpRequest& request, const std::string& route) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  // Parallel vectors: the other user of each record, and the record's own id, which the delete
  // routes expect back.
  std::vector<int64_t> users, ids;
  {
    std::lock_guard lock(mutex_);
    if (route == kFriendsRoute) {
      for (const auto& f : friendships_) {
        if (f.a != user->id && f.b != user->id) continue;
        // The caller may be on either side of the friendship, so the row shows the opposite one.
        users.push_back(f.a == user->id ? f.b : f.a);
        ids.push_back(f.id);
      }
    } else {
      const bool received = route == kReceivedRoute;
      for (const auto& r : requests_) {
        if ((received ? r.to : r.from) != user->id) continue;
        users.push_back(received ? r.from : r.to);
        ids.push_back(r.id);
      }
    }
  }
  // shaped() takes the mutex itself, so it must be called after the block above has released it.
  return HttpResponse::html(shaped(route, users, ids));
}

std::string CloudFriends::shaped(const std::string& route, const std::vector<int64_t>& users,
                                 const std::vector<int64_t>& ids) const {
  QJsonArray rows;
  for (size_t i = 0; i < users.size(); ++i) {
    const auto account = accounts_.byId(users[i]);
    // A record whose account cannot be found is left out, so a list can be shorter than the stored
    // records.
    if (!account) continue;
    // "id" is a number and "suid" a string. They differ in the three lists, record against user,
    // but are equal in a search.
    rows.append(QJsonObject{{"id", qint64(ids[i])},
                            {"suid", QString::number(account->id)},
                            {"friendname", QString::fromStdString(account->username)},
                            {"realm", QString::fromStdString(account->realName)},
                            {"mail", QString::fromStdString(account->email)},
                            {"phone", QString::fromStdString(account->phone)}});
  }
  ListShape shape = ListShape::Normal;
  {
    std::lock_guard lock(mutex_);
    if (auto it = shapes_.find(route); it != shapes_.end()) shape = it->second;
  }
  if (shape == ListShape::NotArray) {
    return QJsonDocument(QJsonObject{{"rows", rows}}).toJson(QJsonDocument::Compact).toStdString();
  }
  if (shape == ListShape::BadElements) {
    // The number goes first and the text last, so two rows become an array of four elements with
    // the valid rows in the middle.
    QJsonArray mixed{7};
    for (const auto& row : rows) mixed.append(row);
    mixed.append(QStringLiteral("row"));
    rows = mixed;
  }
  return QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString();
}

HttpResponse CloudFriends::search(const HttpRequest& request) {
  if (!accounts_.userForToken(request.header("token"))) return CloudAccounts::invalidToken();
  const auto it = request.query.find("name");
  std::vector<int64_t> users;
  for (const auto& account : accounts_.named(it == request.query.end() ? "" : it->second))
    users.push_back(account.id);
  // Search results have no record behind them, so the account ids also serve as row ids.
  return HttpResponse::html(shaped(kSearchRoute, users, users));
}

HttpResponse CloudFriends::ask(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  // The sender comes from the token, not from the body. The this-> is needed because the parameter
  // hides the method of the same name.
  return messageReply(this->request(user->id, suidOf(request)));
}

HttpResponse CloudFriends::accept(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const int64_t from = suidOf(request);
  std::lock_guard lock(mutex_);
  // Accepting names the asker by user id, unlike refusing, which names the record. Only a request
  // addressed to the caller matches.
  const auto it = std::find_if(requests_.begin(), requests_.end(), [&](const FriendRequest& r) {
    return r.from == from && r.to == user->id;
  });
  if (it == requests_.end()) return messageReply("request not found");
  requests_.erase(it);
  // Done under the same lock as the erase, so no reader sees the pair with neither a request nor a
  // friendship. The friendship gets an id from its own counter.
  friendships_.push_back({nextFriendshipId_++, user->id, from});
  return messageReply("success");
}

HttpResponse CloudFriends::refuse(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const int64_t id = idParam(request);
  std::lock_guard lock(mutex_);
  const auto n = std::erase_if(
      requests_, [&](const FriendRequest& r) { return r.id == id && r.to == user->id; });
  return messageReply(n ? "success" : "request not found");
}

HttpResponse CloudFriends::withdraw(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const int64_t id = idParam(request);
  std::lock_guard lock(mutex_);
  const auto n = std::erase_if(
      requests_, [&](const FriendRequest& r) { return r.id == id && r.from == user->id; });
  return messageReply(n ? "success" : "request not found");
}

HttpResponse CloudFriends::remove(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const int64_t id = idParam(request);
  std::lock_guard lock(mutex_);
  const auto n = std::erase_if(friendships_, [&](const Friendship& f) {
    // Either friend can end the friendship, and the single record goes for both.
    return f.id == id && (f.a == user->id || f.b == user->id);
  });
  return messageReply(n ? "success" : "friend not found");
}

}  // namespace devsim
