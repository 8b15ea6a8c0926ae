// The simulated cloud's accounts as the request client meets them.
#include "cloud_accounts.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <mutex>

#include "account/my_http_manneger.h"
#include "cloud_fixture.h"

namespace account {
namespace {

using platform::testing::waitUntil;

// Sends real requests through the shared client to the simulated cloud, and turns its callbacks
// into plain return values that a test can check line by line.
class SimulatedCloudAccounts : public testing::CloudTest {
 protected:
  // Blocks until the callback has run. The slot and its mutex are shared pointers held by the
  // callback too, so a reply that comes after the wait has given up still writes to live memory.
  testing::SeenReply call(const std::function<void(HttpCompletionHandler)>& start) {
    auto seen = std::make_shared<std::optional<testing::SeenReply>>();
    auto mutex = std::make_shared<std::mutex>();
    start([seen, mutex](const auto& data, const auto& response, const auto& error) {
      std::lock_guard lock(*mutex);
      *seen = testing::SeenReply{data, response, error, false};
    });
    EXPECT_TRUE(waitUntil([&] {
      std::lock_guard lock(*mutex);
      return seen->has_value();
    }));
    std::lock_guard lock(*mutex);
    // After a timeout the failed expectation above is recorded and an empty reply is returned, so
    // the test goes on instead of throwing.
    return seen->value_or(testing::SeenReply{});
  }
  // A missing body or one that is not a JSON object gives an empty object, in which the lookups
  // made by the tests find nothing.
  QJsonObject login(const QString& name, const QString& password) {
    const QByteArray body =
        QJsonDocument(QJsonObject{{"username", name}, {"password", password}}).toJson();
    const auto reply = call([&](auto done) {
      MyHttpManneger::shareManneger().postHttpsRequestWithUrl1(api("/user/login"), body, done);
    });
    return QJsonDocument::fromJson(reply.data.value_or(QByteArray())).object();
  }
};

TEST_F(SimulatedCloudAccounts, DemoUserSignsInByNameEmailOrPhone) {
  for (const char* name : {"demo", "demo@porchlight.test", "13800000000"}) {
    SCOPED_TRACE(name);
    const QJsonObject reply = login(name, devsim::CloudAccounts::kDemoPassword);
    EXPECT_FALSE(reply.contains("message"));
    EXPECT_FALSE(reply.value("token").toString().isEmpty());
    EXPECT_FALSE(reply.value("reflash_key").toString().isEmpty());
    EXPECT_GT(reply.value("id").toInteger(), 0);
  }
  // These are the two exact words that loginFuction compares to recognise a refused password, so a
  // change here has to be made there as well.
  EXPECT_EQ(login("demo", "not_the_password").value("message").toString(),
            "username or password error");
  EXPECT_EQ(login("demo", "123").value("message").toString(), "password length error");
}

TEST_F(SimulatedCloudAccounts, UserRecordNeedsAnAcceptedToken) {
  const QString token =
      login("demo", devsim::CloudAccounts::kDemoPassword).value("token").toString();
  auto record = call([&](auto done) {
    MyHttpManneger::shareManneger().getHttpsRequestWithUrl(api("/user"), token, done);
  });
  ASSERT_TRUE(record.response);
  // The accepted record is a JSON array of one row sent as text/html, while the refusal is an
  // object sent as application/json. The content type therefore differs between the two outcomes.
  EXPECT_EQ(record.response->mimeType, "text/html");
  const QJsonArray rows = QJsonDocument::fromJson(*record.data).array();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().toObject().value("username").toString(), "demo");

  // The same token that was accepted a moment ago is now turned down, so the changed answer comes
  // from the switch alone.
  world().accounts().setRejectTokens(true);
  record = call([&](auto done) {
    MyHttpManneger::shareManneger().getHttpsRequestWithUrl(api("/user"), token, done);
  });
  ASSERT_TRUE(record.response);
  EXPECT_EQ(record.response->mimeType, "application/json");
  EXPECT_EQ(*record.data, R"({"message":"invalid token"})");
}

}  // namespace
}  // namespace account
