/*
 * Checks getDeviceAccessToken() against a simulated cloud: what the completion gets, what is
 * written into the device record, and what becomes of a reply that is no longer wanted. The reply
 * goes from the cloud's token route into the record passed in and on to the completion, but first
 * the request asks its first callback whether the caller still wants it. Success does not mean
 * that a token came: the text may be the server's message instead. Records are compared as a
 * Grant, so a token or flag written by mistake shows.
 */
#include "live/device_access_token_request.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "live_cloud_fixture.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"

namespace live {
namespace {

using platform::testing::waitUntil;
using Grant = DeviceAccessTokenReply::Grant;

constexpr const char* kTokenRoute = "/v1/api/user/device/all/{uid}/token";
constexpr const char* kOwnCamera = "PLCAM000000000000001";

struct Outcome {
  bool success = false;
  std::optional<QString> text;
  bool onMain = false;
};

// A record whose flags all say yes, so that a write that clears them shows.
devices::DeviceModelPtr recordFor(const QString& uid) {
  auto model = std::make_shared<devices::DeviceModel>();
  model->uuid = uid;
  model->device = "3";
  model->deviceAccessToken = "old-token";
  model->isSee_videos = model->isReplay_theater = model->isVideo_intercom = true;
  model->isAlarm_push = model->isShare = true;
  return model;
}

// Gathers the token and the five flags so that a record can be compared in one step; the order
// must match Grant's members.
Grant grantOf(const devices::DeviceModel& m) {
  return {m.deviceAccessToken, m.isSee_videos, m.isReplay_theater,
          m.isVideo_intercom,  m.isAlarm_push, m.isShare};
}

class DeviceAccessToken : public testing::LiveCloudTest {
 protected:
  // Runs one request to its completion.
  Outcome ask(const devices::DeviceModelPtr& model) {
    // Empty until the completion runs, which tells a failed request from one that never completed.
    std::optional<Outcome> outcome;
    getDeviceAccessToken(
        model, [] { return true; },
        [&](bool success, const std::optional<QString>& text) {
          outcome = Outcome{success, text, platform::MainQueue::isMain()};
        });
    EXPECT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    return outcome.value_or(Outcome{});
  }

  // Replaces the cloud's own answer for the token route, whichever uid is asked for.
  void answerWith(devsim::HttpResponse response) {
    world().cloud().route("GET", kTokenRoute,
                          [response](const devsim::HttpRequest&) { return response; });
  }
};

TEST_F(DeviceAccessToken, OutcomesOfTheReply) {
  const Grant untouched = grantOf(*recordFor(kOwnCamera));
  const auto json = [](const char* body) { return devsim::HttpResponse::json(body); };
  struct Case {
    const char* name;
    std::optional<devsim::HttpResponse> reply;  // none: no reply at all
    bool success;
    std::optional<QString> text;
    Grant record;
  };
  // The record is written only for the message "success" with a text token; otherwise even a valid
  // `per` is ignored. A grant sets the flags anew from `per`, split at commas: in "See_video,
  // Alarm_push,replay_theater" the second piece keeps its space and the third differs in case, so
  // only See_video counts. Here an `asc` of "other" marks the device as shared, while "1" or none
  // does not.
  const Case cases[] = {
      {"transport error", std::nullopt, false, std::nullopt, untouched},
      {"not application/json", devsim::HttpResponse::html(R"({"message":"success","token":"t"})"),
       false, TOKEN_DATA_ERROR, untouched},
      {"not JSON", json("<html>busy</html>"), false, TOKEN_DATA_ERROR, untouched},
      {"JSON but no object", json(R"(["success"])"), false, TOKEN_DATA_ERROR, untouched},
      {"the server's word", json(R"({"message":"invalid token","token":"t"})"), true,
       "invalid token", untouched},
      {"no message", json(R"({"token":"t","per":"See_video"})"), true, std::nullopt, untouched},
      {"success without token", json(R"({"message":"success","per":"See_video"})"), false,
       TOKEN_DATA_ERROR, untouched},
      {"token that is no text", json(R"({"message":"success","token":12})"), false,
       TOKEN_DATA_ERROR, untouched},
      {"two permissions of a shared device",
       json(
           R"({"message":"success","token":"tk1","per":"Video_intercom,Alarm_push","asc":"other"})"),
       true, "tk1", Grant{"tk1", false, false, true, true, true}},
      {"pieces compared whole",
       json(R"({"message":"success","token":"tk2","per":"See_video, Alarm_push,replay_theater"})"),
       true, "tk2", Grant{"tk2", true, false, false, false, false}},
      {"all four, own device",
       json(
           R"({"message":"success","token":"tk3","per":"Replay_theater,See_video,Alarm_push,Video_intercom","asc":"1"})"),
       true, "tk3", Grant{"tk3", true, true, true, true, false}},
      {"no per, no asc", json(R"({"message":"success","token":"tk4"})"), true, "tk4",
       Grant{"tk4", false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reply) {
      // Points the configuration back at the simulated cloud, which the transport error case had
      // moved away.
      world().applyToConfig();
      answerWith(*c.reply);
    } else {
      pointCloudAtAClosedPort();
    }
    const auto model = recordFor(kOwnCamera);
    const Outcome outcome = ask(model);
    EXPECT_TRUE(outcome.onMain);
    EXPECT_EQ(outcome.success, c.success);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(grantOf(*model), c.record);
    // The id and the device type are not part of a Grant, so they are checked separately.
    EXPECT_EQ(model->uuid, kOwnCamera);
    EXPECT_EQ(model->device, "3");
  }
}

TEST_F(DeviceAccessToken, TheCloudsTokenForAnOwnDeviceWithTheUsersSession) {
  const auto model = recordFor(kOwnCamera);
  const Outcome outcome = ask(model);
  // No route is replaced here: the simulated cloud answers by itself, with the token it keeps for
  // the device.
  const std::string relayToken = world().devices().find(kOwnCamera)->token();
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(outcome.text, QString::fromStdString(relayToken));
  EXPECT_EQ(model->deviceAccessToken.toStdString(), relayToken);
  EXPECT_FALSE(model->isShare);
  const auto requests = world().cloud().requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/v1/api/user/device/all/PLCAM000000000000001/token");
  EXPECT_FALSE(requests.back().header("token").empty());
}

TEST_F(DeviceAccessToken, SignedOutTheRequestGoesWithoutTokenAndTheServersWordComesBack) {
  signOut();
  const Outcome outcome = ask(recordFor(kOwnCamera));
  // The server's refusal still counts as success; its message comes in place of the token.
  EXPECT_TRUE(outcome.success);
  EXPECT_EQ(outcome.text, "invalid token");
  ASSERT_EQ(seen("GET", "/v1/api/user/device/all/"), 1);
  EXPECT_TRUE(world().cloud().requests().back().header("token").empty());
}

// A caller that has gone or moved on answers no: the reply writes nothing and calls nothing.
TEST_F(DeviceAccessToken, AReplyNobodyWantsAnyMoreIsDropped) {
  const auto model = recordFor(kOwnCamera);
  bool asked = false;
  bool completed = false;
  getDeviceAccessToken(
      model,
      [&] {
        EXPECT_TRUE(platform::MainQueue::isMain());
        asked = true;
        // Answering no must stop the reply before the record is written, not just before the
        // completion.
        return false;
      },
      [&](bool, const std::optional<QString>&) { completed = true; });
  ASSERT_TRUE(waitUntil([&] { return asked; }));
  EXPECT_FALSE(completed);
  EXPECT_EQ(grantOf(*model), grantOf(*recordFor(kOwnCamera)));
}

// Device A's reply is held back while the caller moves on to device B: B's attempt completes,
// A's late reply is dropped and writes into neither record.
TEST_F(DeviceAccessToken, ALateReplyOfAnEarlierAttemptTouchesNoRecord) {
  // Puts the uid into the token, so a token in the wrong record would show whose reply wrote it.
  world().cloud().route("GET", kTokenRoute, [](const devsim::HttpRequest& r) {
    return devsim::HttpResponse::json(R"({"message":"success","token":"token-of-)" +
                                      r.params.at("uid") + R"(","asc":"other"})");
  });
  uint64_t current = 0;
  std::vector<uint64_t> asked;
  std::vector<std::pair<uint64_t, QString>> completed;
  const auto start = [&](const devices::DeviceModelPtr& model) {
    // Copied into both callbacks, while `current` is shared by reference: starting B makes A's
    // later question answer no.
    const uint64_t attempt = ++current;
    getDeviceAccessToken(
        model,
        [&, attempt] {
          asked.push_back(attempt);
          return attempt == current;
        },
        [&, attempt](bool, const std::optional<QString>& text) {
          completed.emplace_back(attempt, text.value_or(QString()));
        });
  };

  world().cloud().setDelay("GET", kTokenRoute, 1500);
  const auto a = recordFor("PLDEVICEA00000000001");
  start(a);
  // A's request must have reached the cloud before the delay is taken away, or it might be
  // answered at once too.
  ASSERT_TRUE(waitUntil([&] { return seen("GET", "/v1/api/user/device/all/") == 1; }));
  world().cloud().setDelay("GET", kTokenRoute, 0);
  const auto b = recordFor("PLDEVICEB00000000002");
  start(b);

  ASSERT_TRUE(waitUntil([&] { return asked.size() == 2; }));
  // B's reply is asked about first; A's comes later and is turned down.
  EXPECT_EQ(asked, (std::vector<uint64_t>{2, 1}));
  ASSERT_EQ(completed.size(), 1u);
  EXPECT_EQ(completed[0], std::make_pair(uint64_t{2}, QString("token-of-PLDEVICEB00000000002")));
  EXPECT_EQ(b->deviceAccessToken, "token-of-PLDEVICEB00000000002");
  EXPECT_EQ(b->uuid, "PLDEVICEB00000000002");
  EXPECT_EQ(a->deviceAccessToken, "old-token");
  EXPECT_EQ(a->uuid, "PLDEVICEA00000000001");
}

}  // namespace
}  // namespace live
