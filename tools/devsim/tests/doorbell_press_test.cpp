/*
 * Presses a simulated doorbell and follows the press to its push JSON, its receivers and the still
 * behind its link. The sender handed to DoorbellPresses only records, so the pushes end in a local
 * list, while the still and the control route are served by the world's real HTTPS server. That
 * list is cleared before each new count.
 */
#include "doorbell_press.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "cloud_devices.h"
#include "cloud_request.h"
#include "local_world.h"

namespace {

TEST(DoorbellPress, MakesAV4CallIdAndAStillAndPushesToTheOwnerAndTheSharedUsers) {
  std::vector<std::pair<std::string, std::string>> sent;
  // The control route presses from within a server handler, so the list is guarded instead of
  // relying on one thread.
  std::mutex m;
  devsim::LocalWorld world;
  devsim::CloudDevices& devices = world->cloudDevices();
  devsim::DoorbellPresses presses(world->accounts(), devices,
                                  [&](const std::string& user, const std::string& json) {
                                    std::lock_guard lock(m);
                                    sent.emplace_back(user, json);
                                    return true;
                                  });
  const std::string origin = "https://127.0.0.1:" + std::to_string(world->cloud().port());
  // The origin is passed as a callable, and the link in the push has to begin with it.
  presses.install(world->cloud(), [&] { return origin; });
  auto get = [&](const std::string& path) {
    return devsim::testing::send("GET", QString::fromStdString(origin + path));
  };
  const std::string uid = world->options().lanDeviceUid;

  const QJsonObject push =
      QJsonDocument::fromJson(QByteArray::fromStdString(presses.press(uid))).object();
  EXPECT_EQ(push.value("uid").toString().toStdString(), uid);
  EXPECT_EQ(push.value("device").toString(), "1");
  const QUuid guid = QUuid::fromString(push.value("guid").toString());
  EXPECT_EQ(guid.version(), QUuid::Random);
  // 36 characters means hyphens but no braces; QUuid's default text, with braces, has 38.
  EXPECT_EQ(push.value("guid").toString().size(), 36);
  EXPECT_EQ(push.value("other").toString(), QString::fromStdString(origin) + "/images/press/" +
                                                push.value("guid").toString() + ".jpg");
  EXPECT_FALSE(push.value("aps").toObject().value("name").toString().isEmpty());

  std::vector<std::string> users;
  for (const auto& [user, json] : sent) {
    users.push_back(user);
    // Writing the parsed object again sorts its keys and drops spaces, so the text sent must
    // already have that form and be the same for each user.
    EXPECT_EQ(json, QJsonDocument(push).toJson(QJsonDocument::Compact).toStdString());
  }
  // The order counts too: the owner comes before the users the device is shared with.
  EXPECT_EQ(users, (std::vector<std::string>{devsim::CloudAccounts::kDemoUser,
                                             devsim::CloudDevices::kFriendUser,
                                             devsim::CloudDevices::kPalUser}));

  // The still is served as a JPEG of the camera's picture.
  const auto still = get("/images/press/" + push.value("guid").toString().toStdString() + ".jpg");
  EXPECT_EQ(still.status, 200);
  EXPECT_EQ(still.contentType, "image/jpeg");
  QImage image;
  ASSERT_TRUE(image.loadFromData(still.body, "JPEG"));
  EXPECT_EQ(image.size(), QSize(640, 360));
  EXPECT_EQ(get("/images/press/nothing.jpg").status, 404);

  // The control route behind "devsim ctl press" presses too.
  sent.clear();
  const auto pressed =
      devsim::testing::send("POST", QString::fromStdString(origin + "/devsim/press/" + uid));
  EXPECT_EQ(pressed.status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(pressed.body).object().value("uid").toString().toStdString(),
            uid);
  EXPECT_EQ(sent.size(), 3u);
  // An unknown uid is answered with 404, not with an empty push.
  EXPECT_EQ(
      devsim::testing::send("POST", QString::fromStdString(origin + "/devsim/press/nobody")).status,
      404);

  // A lock is no doorbell; the switch sends every press twice.
  EXPECT_EQ(presses.press(devsim::CloudDevices::kSharedLock), "");
  presses.setSendTwice(true);
  sent.clear();
  presses.press(uid);
  // Three receivers, twice each, make 6. The first two entries are equal in user and JSON, so both
  // copies carry the same guid and follow each other directly.
  EXPECT_EQ(sent.size(), 6u);
  EXPECT_EQ(sent[0], sent[1]);
}

}  // namespace
