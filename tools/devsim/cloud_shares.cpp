/*
 * Keeps share groups in memory and mirrors them into the share rows that CloudDevices holds. Each
 * handler first resolves the caller from the "token" header, then works on that user's groups or
 * devices. The list routes filter a copy from groups(), build JSON in rows() and pick the content
 * type in shaped(); create() and change() pass readBody() and checkSharers() before storing
 * anything. mutex_ guards groups_ and shapes_ and isn't recursive, so it must be free when
 * groups(), add(), revoke(), rows() or shaped() is called.
 */
#include "cloud_shares.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <set>

#include "cloud_reply.h"

namespace devsim {
namespace {

// Eighteen digits at most keep the value below the 64-bit limit of about 9.2e18, so the later
// toLongLong() can't overflow. Empty text doesn't match.
bool isDigits(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
  return digits.match(text).hasMatch();
}

std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) out += (i ? "," : "") + words[i];
  return out;
}

}  // namespace

// The accounts, devices, friends and directory are held by reference and must outlive this object.
// An empty notify is allowed; transfer() then answers as if the friend had no push token.
CloudShares::CloudShares(CloudAccounts& accounts, CloudDevices& devices, CloudFriends& friends,
                         DeviceDirectory& directory, std::string doorbellUid, Notify notify)
    : accounts_(accounts),
      devices_(devices),
      friends_(friends),
      directory_(directory),
      doorbellUid_(std::move(doorbellUid)),
      notify_(std::move(notify)) {}

void CloudShares::seed() {
  // Without a demo user the three accounts are still added, but no friendships and no group are
  // made.
  const auto demo = accounts_.userNamed(CloudAccounts::kDemoUser);
  auto friendOf = [&](const char* username, const char* realName, int64_t id) {
    CloudAccount account;
    account.id = id;
    account.username = username;
    account.email = std::string(username) + "@porchlight.test";
    account.password = "porchlight5";
    account.realName = realName;
    // The id is read from the account add() returns, not from the one passed in, because Anna and
    // Ben are passed with id 0.
    const CloudAccount added = accounts_.add(account);
    if (demo) friends_.befriend(demo->id, added.id);
    return added;
  };
  const CloudAccount anna = friendOf(kAnna, "Anna", 0);
  friendOf(kBen, "Ben", 0);
  friendOf(kChen, "Chen", kChenId);
  // The window of 480 to 1200 minutes is 08:00 to 20:00. Anna's account must exist by now, since
  // the group stores her id.
  if (demo)
    add({demo->id, "Anna", doorbellUid_, {anna.id}, {"See_video", "Video_intercom"}, 480, 1200});
}

// The list of all shares and the create route have the same path and differ only by method. The
// "{name}" in the change, rename and delete paths fills the "name" parameter those handlers read
// with at(), which throws if it is absent.
void CloudShares::install(HttpsServer& cloud) {
  cloud.route("GET", kGroupListRoute, [this](const HttpRequest& r) { return groupList(r); });
  cloud.route("GET", kGroupRowsRoute, [this](const HttpRequest& r) { return groupRows(r); });
  cloud.route("GET", kAllSharesRoute, [this](const HttpRequest& r) { return allShares(r); });
  cloud.route("POST", kCreateRoute, [this](const HttpRequest& r) { return create(r); });
  cloud.route("PUT", kChangeRoute, [this](const HttpRequest& r) { return change(r); });
  cloud.route("PUT", kRenameRoute, [this](const HttpRequest& r) { return rename(r); });
  cloud.route("DELETE", kDeleteRoute, [this](const HttpRequest& r) { return remove(r); });
  cloud.route("POST", kTransferRoute, [this](const HttpRequest& r) { return transfer(r); });
}

std::vector<ShareGroup> CloudShares::groups() const {
  std::lock_guard lock(mutex_);
  return groups_;
}

void CloudShares::add(ShareGroup group) {
  // Members get their device rows before the group shows up in the lists. This also reads the
  // group before it is moved away below.
  grant(group);
  std::lock_guard lock(mutex_);
  groups_.push_back(std::move(group));
}

void CloudShares::clear() {
  // The loop runs over a copy and the lock is taken only afterwards, since groups() and revoke()
  // lock the same mutex.
  for (const ShareGroup& group : groups()) revoke(group);
  std::lock_guard lock(mutex_);
  groups_.clear();
}

// The key is the full path, prefix included, as in the route constants; rows() and shaped() look
// it up that way.
void CloudShares::setListShape(const std::string& route, ShareListShape shape) {
  std::lock_guard lock(mutex_);
  shapes_[route] = shape;
}

bool CloudShares::owns(int64_t owner, const std::string& uid) const {
  for (const auto& d : devices_.devices())
    if (d.uid == uid && d.ownerId == owner) return true;
  return false;
}

// A friendship is stored as one pair, so both orders are compared.
bool CloudShares::befriended(int64_t a, int64_t b) const {
  for (const auto& f : friends_.friendships())
    if ((f.a == a && f.b == b) || (f.a == b && f.b == a)) return true;
  return false;
}

void CloudShares::grant(const ShareGroup& group) {
  std::string deviceName;
  for (const auto& d : devices_.devices())
    if (d.uid == group.duid) deviceName = d.name;
  const auto shares = devices_.shares();
  for (const int64_t member : group.members) {
    // A user who already has a row for this device is skipped and keeps that row's name and
    // permission words. This gives a member of two groups on one device a single row.
    const bool has = std::any_of(shares.begin(), shares.end(), [&](const CloudShare& s) {
      return s.uid == group.duid && s.userId == member;
    });
    if (has) continue;
    CloudShare share;
    share.uid = group.duid;
    share.userId = member;
    share.remarkname = deviceName;
    share.per = join(group.per);
    devices_.share(share);
  }
}

void CloudShares::revoke(const ShareGroup& group) {
  const auto all = groups();
  for (const int64_t member : group.members) {
    // A member keeps the device while another group of the same owner still shares it with them.
    // If Ben is in "Family" and "Work" for one doorbell, deleting "Work" leaves his row. Comparing
    // names makes this work whether or not the group has already left groups_.
    const bool elsewhere = std::any_of(all.begin(), all.end(), [&](const ShareGroup& g) {
      return g.ownerId == group.ownerId && g.name != group.name && g.duid == group.duid &&
             std::find(g.members.begin(), g.members.end(), member) != g.members.end();
    });
    if (!elsewhere) devices_.unshare(group.duid, member);
  }
}

std::string CloudShares::rows(const std::string& route, const std::vector<ShareGroup>& groups,
                              bool oneRowPerGroup) const {
  ShareListShape shape = ShareListShape::Normal;
  {
    // The lock covers only this lookup, so the account lookups below run without it.
    std::lock_guard lock(mutex_);
    if (auto it = shapes_.find(route); it != shapes_.end()) shape = it->second;
  }
  // These two bodies replace the whole list, whatever groups the caller has: one is cut off in the
  // middle of an object, the other is valid JSON but no array.
  if (shape == ShareListShape::Broken) return "[{\"group_name\": \"Anna\",";
  if (shape == ShareListShape::NotArray) return R"({"group_name":"Anna"})";
  // Read once, so that a switch made during the loop can't mix two forms in one list.
  const SuidForm form = suidForm_;
  QJsonArray out;
  for (const ShareGroup& g : groups) {
    for (const int64_t member : g.members) {
      const auto account = accounts_.byId(member);
      QJsonObject row{{"group_name", QString::fromStdString(g.name)},
                      {"duid", QString::fromStdString(g.duid)},
                      {"friendname", QString::fromStdString(account ? account->username : "")},
                      {"per", QString::fromStdString(join(g.per))},
                      {"realm", QString::fromStdString(account ? account->realName : "")},
                      {"starttime", qint64(g.starttime)},
                      {"endtime", qint64(g.endtime)}};
      // In the mixed form the limit is 4294967295: Chen's id 4294967301 goes out as a number,
      // while an id of 12 goes out as the text "12".
      const bool number =
          form == SuidForm::Number || (form == SuidForm::Mixed && member > 0xFFFFFFFFLL);
      row["suid"] = number ? QJsonValue(qint64(member)) : QJsonValue(QString::number(member));
      if (shape == ShareListShape::Nulls) {
        for (const char* key : {"realm", "friendname", "per"}) row[key] = QJsonValue::Null;
      } else if (shape == ShareListShape::ExtraKeys) {
        row["id"] = qint64(member) + 7;
        row["remark"] = "extra";
      }
      out.append(row);
      // The group list needs one entry per group, so the first member's row stands for it. A group
      // without members yields no row at all.
      if (oneRowPerGroup) break;
    }
  }
  return QJsonDocument(out).toJson(QJsonDocument::Compact).toStdString();
}

// WrongMime changes only the content type, which is why rows() has no case for it and builds the
// normal body.
HttpResponse CloudShares::shaped(const std::string& route, const std::string& body) const {
  std::lock_guard lock(mutex_);
  auto it = shapes_.find(route);
  if (it != shapes_.end() && it->second == ShareListShape::WrongMime)
    return HttpResponse::json(body);
  return HttpResponse::html(body);
}

HttpResponse CloudShares::groupList(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  std::vector<ShareGroup> mine;
  for (const ShareGroup& g : groups())
    if (g.ownerId == user->id) mine.push_back(g);
  // The same route constant goes to both calls, since each looks up the route's shape for itself.
  return shaped(kGroupListRoute, rows(kGroupListRoute, mine, true));
}

HttpResponse CloudShares::groupRows(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  auto it = request.query.find("group");
  const std::string name = it == request.query.end() ? std::string() : it->second;
  std::vector<ShareGroup> found;
  // Names are unique only within an owner, so the owner is compared as well. An unknown or missing
  // group name gives an empty list, not an error word.
  for (const ShareGroup& g : groups())
    if (g.ownerId == user->id && g.name == name) found.push_back(g);
  return shaped(kGroupRowsRoute, rows(kGroupRowsRoute, found, false));
}

HttpResponse CloudShares::allShares(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  std::vector<ShareGroup> mine;
  for (const ShareGroup& g : groups())
    if (g.ownerId == user->id) mine.push_back(g);
  return shaped(kAllSharesRoute, rows(kAllSharesRoute, mine, false));
}

// Returns an empty string when the body is good. On an error word, out may already be partly
// filled, so callers must drop it.
std::string CloudShares::readBody(const HttpRequest& request, int64_t owner,
                                  ShareGroup& out) const {
  QJsonParseError error;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
  const QJsonObject body = doc.object();
  const QStringList keys = {"duid", "suids", "group_name", "starttime", "endtime", "per", "status"};
  // The body must have exactly these seven keys. The count rules out extra ones and the loop below
  // rules out missing ones.
  if (!doc.isObject() || body.size() != keys.size()) return "parameter error";
  for (const QString& key : keys)
    if (!body.contains(key)) return "parameter error";
  // The times must be digits sent as text, while "status" must be the number 0.
  if (!body["duid"].isString() || !body["group_name"].isString() || !body["suids"].isArray() ||
      !body["per"].isArray() || !body["starttime"].isString() || !body["endtime"].isString() ||
      !body["status"].isDouble() || body["status"].toDouble() != 0)
    return "parameter error";
  if (!isDigits(body["starttime"].toString()) || !isDigits(body["endtime"].toString()))
    return "parameter error";
  out.ownerId = owner;
  out.duid = body["duid"].toString().toStdString();
  out.name = body["group_name"].toString().toStdString();
  out.starttime = body["starttime"].toString().toLongLong();
  out.endtime = body["endtime"].toString().toLongLong();
  for (const QJsonValue& word : body["per"].toArray()) {
    if (!word.isString()) return "parameter error";
    out.per.push_back(word.toString().toStdString());
  }
  for (const QJsonValue& suid : body["suids"].toArray()) {
    if (!suid.isString() || !isDigits(suid.toString())) return "parameter error";
    const int64_t id = suid.toString().toLongLong();
    // Repeated ids are dropped here, so the member limit below counts distinct friends: twelve ids
    // with three repeats make nine members and pass.
    if (std::find(out.members.begin(), out.members.end(), id) == out.members.end())
      out.members.push_back(id);
  }
  // The device, the member count and the friendships are checked only once the whole body has
  // parsed, so a malformed body gives "parameter error" even for a device the caller doesn't own.
  if (!owns(owner, out.duid)) return "device not found";
  if (out.members.empty() || out.members.size() > size_t(kMaxMembers)) return "suids error";
  for (const int64_t member : out.members)
    if (!befriended(owner, member)) return "not friend";
  return {};
}

// Counts who would have the device after the save. With ten sharers, two of them in the group
// being replaced, a new list of three strangers makes 10 - 2 + 3 = 11 and is refused, while a list
// of two makes 10 and passes.
std::string CloudShares::checkSharers(const ShareGroup& group, const std::string& replacing) const {
  std::set<int64_t> sharers;
  for (const auto& s : devices_.shares())
    if (s.uid == group.duid) sharers.insert(s.userId);
  for (const ShareGroup& g : groups()) {
    // Old members are taken off only if the replaced group was on the same device. When a change
    // moves a group to another device, they hold no place there through it.
    if (g.ownerId != group.ownerId || g.name != replacing || g.duid != group.duid) continue;
    for (const int64_t member : g.members) sharers.erase(member);
  }
  // The set ignores members who already have the device, so sharing it with them again uses up no
  // further place.
  sharers.insert(group.members.begin(), group.members.end());
  return sharers.size() > size_t(kMaxSharers) ? "Sharing upper limit" : std::string();
}

HttpResponse CloudShares::create(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  ShareGroup group;
  if (auto word = readBody(request, user->id, group); !word.empty()) return messageReply(word);
  // Only create() needs this check, because change() takes the name from the path and ignores the
  // one in the body.
  if (group.name.empty()) return messageReply("parameter error");
  for (const ShareGroup& g : groups())
    if (g.ownerId == user->id && g.name == group.name) return messageReply("group_name exist");
  // No group is being replaced, so all present sharers of the device count.
  if (auto word = checkSharers(group, std::string()); !word.empty()) return messageReply(word);
  add(group);
  return messageReply("success");
}

HttpResponse CloudShares::change(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const std::string name = request.params.at("name");
  ShareGroup group;
  if (auto word = readBody(request, user->id, group); !word.empty()) return messageReply(word);
  group.name = name;
  // A copy is kept because the stored group is erased before revoke() needs its members and
  // device.
  std::optional<ShareGroup> old;
  for (const ShareGroup& g : groups())
    if (g.ownerId == user->id && g.name == name) old = g;
  if (!old) return messageReply("group not found");
  if (auto word = checkSharers(group, name); !word.empty()) return messageReply(word);
  {
    std::lock_guard lock(mutex_);
    // The old entry has to go before add() appends the new one, or the owner would have two groups
    // of the same name.
    std::erase_if(groups_,
                  [&](const ShareGroup& g) { return g.ownerId == user->id && g.name == name; });
  }
  // Revoking must come before add(). grant() skips members who still have a row, so they would
  // keep the old permission words, and a later revoke would take the device from members who stay
  // in the group.
  revoke(*old);
  add(group);
  return messageReply("success");
}

HttpResponse CloudShares::rename(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const std::string name = request.params.at("name");
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  if (!body["group_name"].isString() || body["group_name"].toString().isEmpty())
    return messageReply("parameter error");
  const std::string newName = body["group_name"].toString().toStdString();
  // Held to the end because found points into groups_, which another request could otherwise
  // change. Device rows carry no group name, so they need no update.
  std::lock_guard lock(mutex_);
  ShareGroup* found = nullptr;
  for (ShareGroup& g : groups_) {
    if (g.ownerId != user->id) continue;
    if (g.name == name) found = &g;
    // A group may be renamed to its own name, which succeeds without change. A taken new name is
    // reported even if the group to rename doesn't exist.
    if (g.name == newName && newName != name) return messageReply("group_name exist");
  }
  if (!found) return messageReply("group not found");
  found->name = newName;
  return messageReply("success");
}

HttpResponse CloudShares::remove(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const std::string name = request.params.at("name");
  std::optional<ShareGroup> old;
  {
    // The copy and the erase share one lock, so no other request can change the group between
    // them. The scope ends before revoke(), which takes the lock again.
    std::lock_guard lock(mutex_);
    for (const ShareGroup& g : groups_)
      if (g.ownerId == user->id && g.name == name) old = g;
    std::erase_if(groups_,
                  [&](const ShareGroup& g) { return g.ownerId == user->id && g.name == name; });
  }
  if (!old) return messageReply("group not found");
  revoke(*old);
  return messageReply("success");
}

HttpResponse CloudShares::transfer(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(request.body));
  const QJsonObject body = doc.object();
  // Here "suid" must be a JSON number, unlike the digit texts in the "suids" of a create or change
  // body.
  if (!doc.isObject() || body.size() != 3 || !body["duid"].isString() || !body["suid"].isDouble() ||
      !body["status"].isDouble() || body["status"].toDouble() != 0)
    return messageReply("parameter error");
  const std::string duid = body["duid"].toString().toStdString();
  // A number that is no whole 64-bit value, such as 5.5, becomes -1 and goes through the same
  // share lookup as other ids.
  const int64_t suid = body["suid"].toInteger(-1);
  if (!owns(user->id, duid)) return messageReply("device not found");
  const auto shares = devices_.shares();
  const bool shared = std::any_of(shares.begin(), shares.end(), [&](const CloudShare& s) {
    return s.uid == duid && s.userId == suid;
  });
  const auto friendAccount = accounts_.byId(suid);
  // The friend must already have a share of this device; being a friend alone isn't enough.
  if (!shared || !friendAccount) return messageReply("no share");
  std::string deviceName;
  for (const auto& d : devices_.devices())
    if (d.uid == duid) deviceName = d.name;
  const auto device = directory_.find(duid);
  // If the directory doesn't know the device, the token part is empty and "other" begins with the
  // comma.
  const std::string relayToken = device ? device->token() : std::string();
  const QJsonObject push{
      {"type", kTransferPushType},
      {"uid", QString::fromStdString(duid)},
      {"other", QString::fromStdString(relayToken + "," + user->username)},
      {"aps", QJsonObject{
                  {"name", QString::fromStdString(deviceName)},
                  {"message", QString::fromStdString(
                                  user->username + " hands you the live view of " + deviceName)}}}};
  const std::string json = QJsonDocument(push).toJson(QJsonDocument::Compact).toStdString();
  // The hand-over leaves groups and shares as they are; the push is its only effect, so a push
  // that isn't delivered fails the request.
  if (!notify_ || !notify_(friendAccount->username, json))
    return messageReply("Friend push token failure");
  return messageReply("success");
}

}  // namespace devsim
