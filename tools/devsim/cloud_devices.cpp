/*
 * Keeps the simulated cloud's devices and shares in two lists under one mutex and serves the
 * device routes from them. A handler first turns the request's token into a user through
 * CloudAccounts, then takes the mutex and works on that user's own devices or shares. Shares refer
 * to devices by uid alone, so a share can outlast its device and the handlers allow for that. The
 * mutex is never held while the accounts or the relay's directory are called, which keeps their
 * locks from nesting with this one.
 */
#include "cloud_devices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <random>

#include "cloud_reply.h"

namespace devsim {
namespace {

// A body that does not parse gives an empty object, so the handlers see its keys as missing rather
// than failing.
QJsonObject bodyObject(const HttpRequest& request) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

// A switch as either side writes it: 0/1 or false/true.
bool flag(const QJsonValue& value) { return value.isBool() ? value.toBool() : value.toInt() != 0; }

std::string html(const QJsonArray& rows) {
  return QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString();
}

// A text as a JSON string.
std::string jsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
      // taken for control characters.
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The escape needs seven characters: backslash, u, four digits and the closing zero.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

// The lists send a picture's address in this form, not the picture's bytes.
QString base64(const std::string& text) {
  return QString::fromLatin1(QByteArray::fromStdString(text).toBase64());
}

// Makes the relay token for a uid the directory does not know yet: the prefix and a random 64-bit
// number in decimal. The generator is shared, hence the mutex.
std::string newToken() {
  static std::mutex m;
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard lock(m);
  return "devsim-" + std::to_string(rng());
}

}  // namespace

// The demo account must already exist, because the lookup's result is used unchecked. The accounts
// are made before the devices and shares, which need their ids; with accounts that hold only the
// demo user (1001), the neighbour, friend and pal become 1002, 1003 and 1004.
CloudDevices::CloudDevices(CloudAccounts& accounts, DeviceDirectory& directory,
                           std::string doorbellUid, PicturePainter painter)
    : accounts_(accounts), directory_(directory), painter_(std::move(painter)) {
  const int64_t demo = accounts_.userNamed(CloudAccounts::kDemoUser)->id;
  const int64_t neighbour = accounts_
                                .add({0,
                                      kNeighbourUser,
                                      "neighbour@porchlight.test",
                                      "13900000000",
                                      kNeighbourPassword,
                                      {},
                                      {},
                                      {},
                                      {},
                                      "Nico Neighbour"})
                                .id;
  const int64_t friendId = accounts_
                               .add({0,
                                     kFriendUser,
                                     "friend@porchlight.test",
                                     "13700000000",
                                     kFriendPassword,
                                     {},
                                     {},
                                     {},
                                     {},
                                     "Frieda Friend"})
                               .id;
  const int64_t pal = accounts_
                          .add({0,
                                kPalUser,
                                "pal@porchlight.test",
                                "13600000000",
                                kPalPassword,
                                {},
                                {},
                                {},
                                {},
                                "Pat Pal"})
                          .id;
  // Copied because the next line moves the uid away, while the two shares at the end still need
  // it.
  const std::string doorbell = doorbellUid;
  add({0, demo, std::move(doorbellUid), "Front door", "1"});
  add({0, demo, "PLLOCK00000000000001", "Garden gate lock", "2"});
  add({0, demo, "PLCAM000000000000001", "Living room", "3"});
  add({0, demo, kSecondDoorbell, "Back door", "1"});
  add({0, neighbour, "PLCAM000000000000002", "Street camera", "4"});
  add({0, neighbour, kSharedDoorbell, "Porch", "1"});
  add({0, neighbour, kSharedLock, "Side gate", "2"});
  // The battery levels can be set only now, since add() is what puts these uids in the directory.
  // The -1 stands for charging.
  directory_.find(kSecondDoorbell)->setBatteryLevel(20);
  directory_.find(kSharedDoorbell)->setBatteryLevel(-1);
  // The demo user's incoming shares get the ids 501 to 503, and the two shares of the demo user's
  // doorbell 504 and 505. Their permissions differ so that each combination can be seen in the
  // app.
  share(
      {"PLCAM000000000000002", demo, "Neighbour's street", "See_video,Replay_theater,Alarm_push"});
  share({kSharedDoorbell, demo, "Neighbour's porch",
         "See_video,Video_intercom,Replay_theater,Alarm_push"});
  share({kSharedLock, demo, "Neighbour's side gate", "See_video,Alarm_push"});
  share({doorbell, friendId, "Demo's front door", "See_video,Video_intercom"});
  share({doorbell, pal, "Demo's front door", "See_video"});
}

// The address is kept as a function and asked for with each list, so it need not be known yet when
// the routes are set up. The handlers capture this object, which must outlive their use.
void CloudDevices::install(HttpsServer& cloud, std::function<std::string()> pictureBase) {
  pictureBase_ = std::move(pictureBase);
  cloud.route("GET", "/v1/api/user/device", [this](const HttpRequest& r) { return ownList(r); });
  cloud.route("GET", "/v1/api/device/share/app",
              [this](const HttpRequest& r) { return sharedList(r); });
  cloud.route("GET", kTokenRoute, [this](const HttpRequest& r) { return accessToken(r); });
  cloud.route("GET", "/v1/api/device/share/device",
              [this](const HttpRequest& r) { return shareFriends(r); });
  cloud.route("GET", "/v1/api/app/door/lock",
              [this](const HttpRequest& r) { return lockCapability(r); });
  cloud.route("PUT", "/v1/api/user/device/{device_id}",
              [this](const HttpRequest& r) { return updateDevice(r); });
  cloud.route("PUT", "/v1/api/device/share/per/{uid}",
              [this](const HttpRequest& r) { return updateSharePush(r); });
  cloud.route("DELETE", "/v1/api/user/device/{device_id}",
              [this](const HttpRequest& r) { return deleteDevice(r); });
  cloud.route("DELETE", "/v1/api/app/device/share/{uid}",
              [this](const HttpRequest& r) { return leaveShare(r); });
  cloud.route("PUT", "/v1/api/user/time/zone",
              [this](const HttpRequest& r) { return updateTimeZone(r); });
  cloud.route("PUT", "/v1/api/device/share/name/{uid}",
              [this](const HttpRequest& r) { return updateRemarkName(r); });
  cloud.route("GET", "/images/{name}", [this](const HttpRequest& r) { return picture(r); });
}

CloudDevice CloudDevices::add(CloudDevice device) {
  // A uid already in the directory keeps its entry and token; only a new one gets a token. This
  // comes before the lock, so the directory is not called with the mutex held.
  if (!directory_.find(device.uid)) directory_.add(device.uid, newToken());
  std::lock_guard lock(mutex_);
  // Ids count up from 4294967297, which is 2^32 + 1: cut to 32 bits it would read 1, so a client
  // that narrows ids shows itself at once.
  if (device.id == 0) device.id = nextId_++;
  devices_.push_back(device);
  return device;
}

// The whole batch is added under one lock, so no list request sees half of it. Nothing is entered
// in the directory.
void CloudDevices::addMany(int64_t ownerId, int count) {
  std::lock_guard lock(mutex_);
  // A negative count is taken as 0 here; converted to an unsigned size it would become huge. The
  // loop then adds nothing.
  devices_.reserve(devices_.size() + size_t(std::max(0, count)));
  for (int i = 0; i < count; ++i) {
    CloudDevice device;
    device.id = nextId_++;
    device.ownerId = ownerId;
    // Padded with zeros to 14 digits: 7 gives PLMANY00000000000007, 20 characters like the seeded
    // uids. The numbers start at 0 in each call, while the record ids go on counting.
    device.uid = QStringLiteral("PLMANY%1").arg(i, 14, 10, QLatin1Char('0')).toStdString();
    device.name = "D" + std::to_string(i);
    device.hasPicture = false;
    device.brief = true;
    devices_.push_back(std::move(device));
  }
}

// The uid is not checked against the devices; sharedList() passes over a share whose device is
// missing.
void CloudDevices::share(CloudShare share) {
  std::lock_guard lock(mutex_);
  if (share.id == 0) share.id = nextShareId_++;
  shares_.push_back(std::move(share));
}

void CloudDevices::unshare(const std::string& uid, int64_t userId) {
  std::lock_guard lock(mutex_);
  std::erase_if(shares_, [&](const CloudShare& s) { return s.uid == uid && s.userId == userId; });
}

// Kept by uid, whether or not such a device exists, until set again; tokenReply() looks it up for
// each request.
void CloudDevices::setTokenReply(const std::string& uid, TokenReply reply) {
  std::lock_guard lock(mutex_);
  tokenReplies_[uid] = reply;
}

void CloudDevices::setTokenDelay(const std::string& uid, int ms) {
  std::lock_guard lock(mutex_);
  tokenDelays_[uid] = ms;
}

// Shares that others have of this user's devices stay in the list. They are not shown while no
// device has their uid, and come back if one is added again.
void CloudDevices::clear(int64_t userId) {
  std::lock_guard lock(mutex_);
  std::erase_if(devices_, [&](const CloudDevice& d) { return d.ownerId == userId; });
  std::erase_if(shares_, [&](const CloudShare& s) { return s.userId == userId; });
}

std::vector<CloudDevice> CloudDevices::devices() const {
  std::lock_guard lock(mutex_);
  return devices_;
}

std::vector<CloudShare> CloudDevices::shares() const {
  std::lock_guard lock(mutex_);
  return shares_;
}

// The caller must hold the mutex and keep it while using the result, which points into the list
// and is invalid once devices are added or removed. With duplicate uids the oldest is found.
const CloudDevice* CloudDevices::find(const std::string& uid) const {
  for (const auto& d : devices_)
    if (d.uid == uid) return &d;
  return nullptr;
}

HttpResponse CloudDevices::ownList(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  // Asked before the lock is taken, so the callback does not run with the mutex held.
  const std::string base = pictureBase_ ? pictureBase_() : std::string();
  std::lock_guard lock(mutex_);
  // Written row by row: as one array of objects, a list of thousands took the simulated cloud
  // seconds under the sanitizers, longer than the app took to show it.
  std::string list = "[";
  for (const auto& d : devices_) {
    if (d.ownerId != user->id) continue;
    // A size of 1 is the opening bracket alone, so the first row gets no comma.
    if (list.size() > 1) list += ',';
    // A brief row ends here, without the switches and without an "img" key.
    if (d.brief) {
      list += "{\"id\":" + std::to_string(d.id) + ",\"name\":" + jsonString(d.name) +
              ",\"uid\":" + jsonString(d.uid) + "}";
      continue;
    }
    // The two push switches go out as 0 or 1 but "synchro" as true or false; flag() accepts both
    // forms on the way back.
    QJsonObject row{{"id", static_cast<qint64>(d.id)},
                    {"uid", QString::fromStdString(d.uid)},
                    {"name", QString::fromStdString(d.name)},
                    {"push", d.push ? 1 : 0},
                    {"ispush", d.offlinePush ? 1 : 0},
                    {"wifi", QString::fromStdString(d.wifi)},
                    {"synchro", d.synchro},
                    {"time_zone", static_cast<qint64>(d.timeZone)},
                    {"device", QString::fromStdString(d.device)},
                    {"userid", static_cast<qint64>(d.ownerId)}};
    // An explicit address wins even when the device has no picture of its own. Otherwise a device
    // without a picture is listed with "img" as null, not with the key left out.
    if (!d.pictureAddress.empty()) {
      row["img"] = base64(d.pictureAddress);
    } else {
      row["img"] = d.hasPicture ? QJsonValue(base64(base + "/images/" + d.uid + ".png"))
                                : QJsonValue(QJsonValue::Null);
    }
    list += QJsonDocument(row).toJson(QJsonDocument::Compact).toStdString();
  }
  return HttpResponse::html(list + "]");
}

// Joins each share of the caller with its device: the name, permissions and switch come from the
// share, the kind and picture from the device.
HttpResponse CloudDevices::sharedList(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const std::string base = pictureBase_ ? pictureBase_() : std::string();
  std::lock_guard lock(mutex_);
  QJsonArray rows;
  for (const auto& s : shares_) {
    const CloudDevice* d = find(s.uid);
    if (s.userId != user->id || !d) continue;
    QJsonObject row{{"duid", QString::fromStdString(s.uid)},
                    {"remarkname", QString::fromStdString(s.remarkname)},
                    {"status", s.status ? 1 : 0},
                    {"device", QString::fromStdString(d->device)},
                    {"per", QString::fromStdString(s.per)}};
    // Unlike in the owner's list, the key is left out when there is no picture, and an explicit
    // picture address is not used.
    if (d->hasPicture) row["img"] = base64(base + "/images/" + d->uid + ".png");
    rows.append(row);
  }
  return HttpResponse::html(html(rows));
}

HttpResponse CloudDevices::accessToken(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  ++deviceRequests_;
  const std::string uid = request.params.at("uid");
  // An empty "asc" means no access was found; both the share loop and the refusal below depend on
  // it.
  std::string per, asc;
  {
    std::lock_guard lock(mutex_);
    const CloudDevice* d = find(uid);
    // The owner gets every permission and "asc" "0", and the shares are then not consulted.
    if (d && d->ownerId == user->id) {
      per = "See_video,Video_intercom,Replay_theater,Alarm_push";
      asc = "0";
    }
    for (const auto& s : shares_) {
      // The first share that fits sets "asc" and so shuts out later ones. For the demo user and
      // the neighbour's lock this gives "See_video,Alarm_push" and "other".
      if (d && asc.empty() && s.uid == uid && s.userId == user->id) {
        per = s.per;
        asc = "other";
      }
    }
  }
  const auto simulated = directory_.find(uid);
  // A device can be listed and still be refused here, as those from addMany() are, because the
  // relay has no token for them. This refusal waits for the general delay only, not the one set
  // for the uid.
  if (asc.empty() || !simulated) {
    HttpResponse reply = messageReply("device not found");
    reply.delayMs = deviceRequestDelayMs_;
    return reply;
  }
  return tokenReply(uid, {{"message", "success"},
                          {"token", QString::fromStdString(simulated->token())},
                          {"per", QString::fromStdString(per)},
                          {"asc", QString::fromStdString(asc)}});
}

// Applies the uid's test switches to the normal answer. It takes the mutex itself, so
// accessToken() has to release it first.
HttpResponse CloudDevices::tokenReply(const std::string& uid, const QJsonObject& normal) const {
  TokenReply kind = TokenReply::Normal;
  int delayMs = 0;
  {
    std::lock_guard lock(mutex_);
    if (auto it = tokenReplies_.find(uid); it != tokenReplies_.end()) kind = it->second;
    if (auto it = tokenDelays_.find(uid); it != tokenDelays_.end()) delayMs = it->second;
  }
  // Only one kind is set at a time, so at most one of the changes below takes effect.
  QJsonObject body = normal;
  if (kind == TokenReply::NoToken) body.remove("token");
  if (kind == TokenReply::NoMessage) body.remove("message");
  if (kind == TokenReply::Refused) body = {{"message", "no permission"}};
  const std::string text = kind == TokenReply::NotJson
                               ? std::string("<html>token</html>")
                               : QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
  HttpResponse reply =
      kind == TokenReply::WrongMime ? HttpResponse::html(text) : HttpResponse::json(text);
  // The longer delay counts, not the sum: 300 ms for the uid and 500 ms in general give 500 ms.
  // The load() is there because std::max needs two values of the same type.
  reply.delayMs = std::max(delayMs, deviceRequestDelayMs_.load());
  return reply;
}

HttpResponse CloudDevices::shareFriends(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  auto it = request.query.find("uid");
  const std::string uid = it == request.query.end() ? std::string() : it->second;
  // The shares are copied out so that the accounts can be asked for each friend after the mutex is
  // released.
  std::vector<CloudShare> shares;
  {
    std::lock_guard lock(mutex_);
    const CloudDevice* d = find(uid);
    // For an unknown uid or someone else's device the list stays empty, so the caller gets an
    // empty array and no error.
    if (d && d->ownerId == user->id) {
      for (const auto& s : shares_)
        if (s.uid == uid) shares.push_back(s);
    }
  }
  QJsonArray rows;
  for (const auto& s : shares) {
    const auto account = accounts_.byId(s.userId);
    if (!account) continue;
    // "id" is the share's record and "suid" the friend's account as text. The seeded friend's row
    // has the share id 504.
    rows.append(QJsonObject{{"friendname", QString::fromStdString(account->username)},
                            {"realm", QString::fromStdString(account->realName)},
                            {"id", static_cast<qint64>(s.id)},
                            {"suid", QString::number(account->id)},
                            {"mail", QString::fromStdString(account->email)},
                            {"phone", QString::fromStdString(account->phone)}});
  }
  return HttpResponse::html(html(rows));
}

HttpResponse CloudDevices::lockCapability(const HttpRequest& request) {
  // Counted before the token is checked, whereas accessToken() counts after its check.
  ++deviceRequests_;
  if (!accounts_.userForToken(request.header("token"))) return CloudAccounts::invalidToken();
  auto it = request.query.find("uid");
  std::lock_guard lock(mutex_);
  const CloudDevice* d = it == request.query.end() ? nullptr : find(it->second);
  // A missing or unknown uid gives an empty array, a device of kind "2" (a lock) code 1, and the
  // other kinds code 0.
  HttpResponse reply = HttpResponse::html(!d                 ? "[]"
                                          : d->device == "2" ? R"([{"code":1}])"
                                                             : R"([{"code":0}])");
  reply.delayMs = deviceRequestDelayMs_;
  return reply;
}

// Changes the first of the caller's devices that fits; someone else's device gets the same answer
// as an unknown one. Both functions run with the mutex held, so they must not call methods that
// take it.
HttpResponse CloudDevices::changeOwnDevice(const HttpRequest& request, const DevicePick& picks,
                                           const DeviceChange& change) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const QJsonObject body = bodyObject(request);
  std::lock_guard lock(mutex_);
  for (auto& d : devices_) {
    if (d.ownerId != user->id || !picks(d, body)) continue;
    change(d, body);
    return messageReply("success");
  }
  return messageReply("device not found");
}

HttpResponse CloudDevices::changeShare(const HttpRequest& request, const ShareChange& change) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const QJsonObject body = bodyObject(request);
  std::lock_guard lock(mutex_);
  for (auto& s : shares_) {
    // The route must name a {uid} part, since at() throws when it is missing. The user is checked
    // as well because one device can have several shares.
    if (s.uid != request.params.at("uid") || s.userId != user->id) continue;
    change(s, body);
    return messageReply("success");
  }
  return messageReply("share not found");
}

HttpResponse CloudDevices::updateDevice(const HttpRequest& request) {
  // Parsed as 64 bits because the ids start above 2^32. Text that is no number gives 0, an id no
  // stored device has, so the answer is "device not found".
  const int64_t id = std::strtoll(request.params.at("device_id").c_str(), nullptr, 10);
  return changeOwnDevice(
      request, [id](const CloudDevice& d, const QJsonObject&) { return d.id == id; },
      [](CloudDevice& d, const QJsonObject& body) {
        // Only the keys present in the body are changed, so the app can send one switch without
        // resetting the others.
        if (body.contains("name")) d.name = body.value("name").toString().toStdString();
        if (body.contains("push")) d.push = flag(body.value("push"));
        if (body.contains("ispush")) d.offlinePush = flag(body.value("ispush"));
      });
}

HttpResponse CloudDevices::updateSharePush(const HttpRequest& request) {
  return changeShare(request, [](CloudShare& s, const QJsonObject& body) {
    // A missing "status" reads as 0 and switches the share's push off. The owner's own switch is
    // not touched.
    s.status = body.value("status").toInt() != 0;
  });
}

// This route has no id in its path, so the device is picked by the "uid" in the body.
HttpResponse CloudDevices::updateTimeZone(const HttpRequest& request) {
  return changeOwnDevice(
      request,
      [](const CloudDevice& d, const QJsonObject& body) {
        return d.uid == body.value("uid").toString().toStdString();
      },
      [](CloudDevice& d, const QJsonObject& body) {
        // Both values are written each time: a body without "synchro" turns it off, and one
        // without "time_zone" sets 0.
        d.synchro = flag(body.value("synchro"));
        d.timeZone = body.value("time_zone").toInteger();
      });
}

HttpResponse CloudDevices::updateRemarkName(const HttpRequest& request) {
  return changeShare(request, [](CloudShare& s, const QJsonObject& body) {
    // The name belongs to this user's share; the owner's device name and the other friends' names
    // stay as they are.
    s.remarkname = body.value("remarkname").toString().toStdString();
  });
}

HttpResponse CloudDevices::deleteDevice(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  const int64_t id = std::strtoll(request.params.at("device_id").c_str(), nullptr, 10);
  std::lock_guard lock(mutex_);
  auto it = std::find_if(devices_.begin(), devices_.end(),
                         [&](const CloudDevice& d) { return d.id == id && d.ownerId == user->id; });
  if (it == devices_.end()) return messageReply("device not found");
  // Copied before the erase, which makes the iterator invalid, because the shares are removed by
  // uid afterwards.
  const std::string uid = it->uid;
  devices_.erase(it);
  // The device's shares go with it, so friends lose it too and a later device with this uid starts
  // unshared. The relay's directory keeps its entry.
  std::erase_if(shares_, [&](const CloudShare& s) { return s.uid == uid; });
  return messageReply("success");
}

HttpResponse CloudDevices::leaveShare(const HttpRequest& request) {
  const auto user = accounts_.userForToken(request.header("token"));
  if (!user) return CloudAccounts::invalidToken();
  std::lock_guard lock(mutex_);
  // Only the caller's share ends; the device and other users' shares remain. The number removed
  // tells success from a share that was not there.
  const auto removed = std::erase_if(shares_, [&](const CloudShare& s) {
    return s.uid == request.params.at("uid") && s.userId == user->id;
  });
  return messageReply(removed ? "success" : "share not found");
}

HttpResponse CloudDevices::picture(const HttpRequest& request) const {
  std::string name = request.params.at("name");
  // Turns the file name back into the uid used for the lookup. A name without the ending is looked
  // up as it is.
  if (name.size() > 4 && name.ends_with(".png")) name.resize(name.size() - 4);
  std::lock_guard lock(mutex_);
  const CloudDevice* d = find(name);
  if (!d || !d->hasPicture || !painter_) return HttpResponse(404, "text/plain", "no picture");
  // The painter gets the kind as a number, so "3" becomes 3. It runs with the mutex held and must
  // not call back into this object's locking methods.
  return HttpResponse(200, "image/png", painter_(std::atoi(d->device.c_str()), d->uid));
}

}  // namespace devsim
