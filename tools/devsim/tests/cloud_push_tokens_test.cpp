/*
 * Uploads and deletes push tokens through the cloud's HTTP routes and checks what they bind.
 * Requests carry the demo user's session token, while bindings, recorded uploads and the queue of
 * held pushes are read straight from the same world. Each case gets a fresh world, so its first
 * steps start with nothing bound.
 */
#include "cloud_push_tokens.h"

#include <gtest/gtest.h>

#include "cloud_accounts.h"
#include "cloud_request.h"
#include "local_world.h"
#include "push_server.h"

namespace devsim {
namespace {

using testing::Reply;
using testing::send;

class CloudPushTokensTest : public ::testing::Test {
 protected:
  Reply call(const char* method, const char* path, const QByteArray& body = {},
             std::string token = {}) {
    // An empty token means the demo user's current one, so a case that wants a refused session
    // must pass some other text, such as "stale".
    if (token.empty()) token = demoToken();
    return send(
        method, QString::fromStdString(world->cloudBaseUrl()) + path, body,
        {{"Token", QByteArray::fromStdString(token)}, {"content-type", "application/json"}});
  }
  std::string demoToken() { return world->accounts().userNamed(CloudAccounts::kDemoUser)->token; }
  CloudPushTokens::Binding demo() {
    return world->pushTokens().bindingOf(CloudAccounts::kDemoUser);
  }

  LocalWorld world;
};

TEST_F(CloudPushTokensTest, BindsPerKindUnbindsOnDeleteAndDeliversByKind) {
  EXPECT_EQ(call("POST", "user/token", R"({"push_token":"aa01","dev":1})").status, 200);
  EXPECT_EQ(call("POST", "user/message/token", R"({"push_token":"bb02","dev":1})").status, 200);
  EXPECT_EQ(demo().voip, "aa01");
  EXPECT_EQ(demo().remote, "bb02");

  EXPECT_TRUE(world->push(CloudAccounts::kDemoUser, "voip", R"({"guid":"g"})"));
  EXPECT_TRUE(world->push(CloudAccounts::kDemoUser, "remote", R"({"type":0})"));
  EXPECT_EQ(world->pushServer().pending(), 2u);  // held: no client has named the tokens

  EXPECT_EQ(call("DELETE", "user/token").status, 200);
  // Deleting one kind leaves the other bound.
  EXPECT_EQ(demo().voip, "");
  EXPECT_EQ(demo().remote, "bb02");
  EXPECT_FALSE(world->push(CloudAccounts::kDemoUser, "voip", R"({"guid":"g"})"));
  EXPECT_EQ(call("DELETE", "user/message/token").status, 200);
  EXPECT_FALSE(world->push(CloudAccounts::kDemoUser, "remote", R"({"type":0})"));
}

TEST_F(CloudPushTokensTest, AnUnknownSessionBindsNothing) {
  const auto reply = call("POST", "user/token", R"({"push_token":"aa01"})", "stale");
  // indexOf gives -1 for absent text, so any other result means the body names the error.
  EXPECT_NE(reply.body.indexOf("invalid token"), -1);
  // The refused upload must leave no trace, neither in the record nor as a voip binding to push
  // to.
  EXPECT_TRUE(world->pushTokens().uploads().empty());
  EXPECT_FALSE(world->push(CloudAccounts::kDemoUser, "voip", "{}"));
}

}  // namespace
}  // namespace devsim
