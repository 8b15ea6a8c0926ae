/*
 * Answers when a device was last online and adds devices to the caller's account. The two halves
 * are independent: deviceJoined() feeds the online check, while adding looks only at the device
 * list held by CloudDevices. Test switches shift the reported time or replace the add's answer,
 * and the mutex guards them along with the join times and check counts.
 */
#include "cloud_onboarding.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cloud_reply.h"

namespace devsim {
namespace {

int64_t now() { return QDateTime::currentSecsSinceEpoch(); }

}  // namespace

CloudOnboarding::CloudOnboarding(CloudAccounts& accounts, CloudDevices& devices)
    : accounts_(accounts), devices_(devices) {}

void CloudOnboarding::install(HttpsServer& cloud) {
  cloud.route("GET", "/v1/api/device/online", [this](const HttpRequest& r) { return online(r); });
  cloud.route("POST", "/v1/api/user/device", [this](const HttpRequest& r) { return addDevice(r); });
}

void CloudOnboarding::deviceJoined(const std::string& uid, std::optional<int64_t> seconds) {
  const std::lock_guard lock(mutex_);
  // Joining again overwrites the earlier time. The true time is stored and the skew is applied on
  // reading, so a later setOnlineSkew() also affects devices that have already joined.
  joined_[uid] = seconds.value_or(now());
}

void CloudOnboarding::setOnlineSkew(int64_t seconds) {
  const std::lock_guard lock(mutex_);
  skew_ = seconds;
}

void CloudOnboarding::setAddReply(AddReply reply) {
  const std::lock_guard lock(mutex_);
  addReply_ = reply;
}

int CloudOnboarding::onlineChecks(const std::string& uid) const {
  const std::lock_guard lock(mutex_);
  const auto it = checks_.find(uid);
  return it == checks_.end() ? 0 : it->second;
}

HttpResponse CloudOnboarding::online(const HttpRequest& request) {
  if (!accounts_.userForToken(request.header("token"))) return CloudAccounts::invalidToken();
  const auto uid = request.query.find("uid");
  if (uid == request.query.end()) return HttpResponse::html("[]");
  const std::lock_guard lock(mutex_);
  // Counted before the lookup, so checks for a device that has not joined yet count too. Requests
  // with a bad token or no uid do not.
  ++checks_[uid->second];
  const auto joined = joined_.find(uid->second);
  if (joined == joined_.end()) return HttpResponse::html("[]");
  // A join at 1000 with a skew of -30 is reported as 970.
  const QJsonObject record{{"uid", QString::fromStdString(uid->second)},
                           {"online_time", qint64(joined->second + skew_)}};
  return HttpResponse::html(
      QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact).toStdString());
}

HttpResponse CloudOnboarding::addDevice(const HttpRequest& request) {
  const auto account = accounts_.userForToken(request.header("token"));
  if (!account) return CloudAccounts::invalidToken();
  const QJsonObject body =
      QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  const std::string uid = body.value("uid").toString().toStdString();
  if (uid.empty()) return messageReply("uid error");
  AddReply reply;
  {
    const std::lock_guard lock(mutex_);
    // Copied so that the mutex is not held during the calls into devices_ below.
    reply = addReply_;
  }
  // A fixed reply is reached only with a valid token and a uid, and it leaves the device list
  // untouched.
  switch (reply) {
    case AddReply::UidExist:
      return messageReply("uid exist");
    case AddReply::OtherWord:
      return messageReply("busy");
    case AddReply::NotJson:
      return HttpResponse(200, "application/json", "not json");
    case AddReply::Dropped: {
      HttpResponse dropped;
      dropped.drop = true;
      return dropped;
    }
    case AddReply::ByState:
      break;
  }
  for (const CloudDevice& device : devices_.devices()) {
    if (device.uid != uid) continue;
    // A uid belongs to one account at a time, so the first match settles the answer and nothing is
    // added.
    return messageReply(device.ownerId == account->id ? "added to myself" : "added to others");
  }
  CloudDevice device;
  device.ownerId = account->id;
  device.uid = uid;
  device.name = body.value("name").toString().toStdString();
  // A missing or non-numeric "push" counts as 1 and turns push on; only a 0 turns it off.
  device.push = body.value("push").toInt(1) != 0;
  // The fallback "1" also applies when the value is not a JSON string, so a plain number 2 is
  // stored as "1".
  device.device = body.value("device").toString("1").toStdString();
  device.hasPicture = false;
  devices_.add(device);
  return messageReply("success");
}

}  // namespace devsim
