/*
 * Runs the logout road against the simulated cloud: a tap sends a DELETE to each of two routes,
 * and only when both succeed is the shell called and the logout POST sent. answer() shapes one
 * route's reply and delay, and tapAndWait() drives one attempt to its end. The tests then look at
 * the requests, the shell's calls and what is left of the session. Request counts run on through a
 * test, so a repeated attempt is compared with a count taken before it.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "cloud_push_tokens.h"
#include "platform/ui/button.h"
#include "profile/covering_indicator_view.h"
#include "profile/my_view_controller.h"
#include "profile/tests/profile_stage.h"

namespace profile {
namespace {

using testing::ProfileStage;
using testing::waitUntil;

constexpr const char* kRemote = "/v1/api/user/message/token";
constexpr const char* kVoip = "/v1/api/user/token";
constexpr const char* kLogout = "/v1/api/user/logout";

// Plays the shell and notes the token at the moment of the call, which shows whether the session
// was still whole by then.
struct Shell : MyViewControllerDelegate {
  void userLogout() override {
    ++logouts;
    tokenAtLogout = account::UserLoginModel::shareManager().token();
  }
  int logouts = 0;
  QString tokenAtLogout;
};

// How one DELETE is answered. Success is the cloud's normal reply. The others must each stop the
// logout: a JSON message other than success, the success body sent as text/html, a body that is
// not JSON, and a dropped connection.
enum class Reply { Success, Word, Html, NotJson, Transport };

class Logout : public ProfileStage {
 protected:
  void SetUp() override {
    ProfileStage::SetUp();
    // Kept now, because the session no longer has it after a logout.
    token = account::UserLoginModel::shareManager().token();
    me = std::make_shared<MyViewController>();
    me->setDelegate(shell);
    showInTabs(me);
  }
  void answer(const char* route, Reply reply, int delayMs) {
    auto& cloud = world->cloud();
    cloud.setDelay("DELETE", route, delayMs);
    switch (reply) {
      case Reply::Success:
        // Nothing is set here, so a failure forced on this route earlier must already have been
        // taken back.
        break;
      case Reply::Word:
        cloud.setFailure("DELETE", route, 200, R"({"message":"token error"})");
        break;
      case Reply::Html:
        // Status and body are those of a success. The content type alone makes the withdrawal
        // fail.
        cloud.setFailure("DELETE", route, 200, R"({"message":"success"})", "text/html");
        break;
      case Reply::NotJson:
        cloud.setFailure("DELETE", route, 200, "success");
        break;
      case Reply::Transport:
        cloud.setDropped("DELETE", route, true);
        break;
    }
  }
  // Taps the button and waits until the indicator has stopped and every DELETE is answered.
  void tapAndWait(int deletesBefore = 0) {
    ASSERT_TRUE(waitUntil([&] { return me->exitButton() != nullptr; }));
    me->clickExitButton();
    // Checked with no wait in between: the indicator has to be running when the click returns.
    EXPECT_TRUE(me->indicatorView()->isAnimating());
    // One attempt adds two DELETEs, so with 4 seen before it waits for 6. The indicator is checked
    // as well, because the count alone does not tell that the screen has dealt with the replies.
    ASSERT_TRUE(waitUntil([&] {
      return !me->indicatorView()->isAnimating() &&
             seen("DELETE", kRemote) + seen("DELETE", kVoip) >= deletesBefore + 2;
    }));
  }

  // The screen keeps only a weak pointer to its delegate, so this member is what keeps the shell
  // alive.
  std::shared_ptr<Shell> shell = std::make_shared<Shell>();
  std::shared_ptr<MyViewController> me;
  QString token;
};

TEST_F(Logout, BothWithdrawalsDecideInEitherOrder) {
  const Reply replies[] = {Reply::Success, Reply::Word, Reply::Html, Reply::NotJson,
                           Reply::Transport};
  int deletes = 0;
  // Two routes, five replies and two orders make 20 attempts. The four with Reply::Success log out
  // and the other 16 must leave the session as it was.
  for (bool remoteFails : {true, false}) {
    for (Reply reply : replies) {
      for (bool failingFirst : {true, false}) {
        SCOPED_TRACE(std::string(remoteFails ? "remote " : "VoIP ") + std::to_string(int(reply)) +
                     (failingFirst ? " first" : " second"));
        const int logoutsBefore = shell->logouts;
        const int postsBefore = seen("POST", kLogout);
        // The delays fix the order of the answers: 0 ms for the one that is to come first, 150 ms
        // for the other.
        answer(remoteFails ? kRemote : kVoip, reply, failingFirst ? 0 : 150);
        answer(remoteFails ? kVoip : kRemote, Reply::Success, failingFirst ? 150 : 0);
        tapAndWait(deletes);
        deletes = seen("DELETE", kRemote) + seen("DELETE", kVoip);
        const bool out = reply == Reply::Success;
        if (out) {
          // The POST may still be on its way when tapAndWait() returns, so it is awaited before
          // the counts are compared.
          ASSERT_TRUE(waitUntil([&] { return seen("POST", kLogout) == postsBefore + 1; }));
        }
        EXPECT_EQ(shell->logouts - logoutsBefore, out ? 1 : 0);
        EXPECT_EQ(seen("POST", kLogout) - postsBefore, out ? 1 : 0);
        EXPECT_EQ(account::UserLoginModel::shareManager().token().isNull(), out);
        for (const char* route : {kRemote, kVoip}) {
          // A status of 0 takes the forced reply away. Without this, a failure would reach into
          // the next cases, which expect the other route to succeed.
          world->cloud().setFailure("DELETE", route, 0);
          world->cloud().setDropped("DELETE", route, false);
        }
        // The cloud ended the session: a new sign-in for the next case.
        if (out) signInAs(devsim::CloudAccounts::kDemoUser);
      }
    }
  }
}

TEST_F(Logout, TheLogoutCarriesTheSessionAndTheTokenDoesNotOutliveIt) {
  tapAndWait();
  ASSERT_TRUE(waitUntil([&] { return seen("POST", kLogout) == 1; }));
  EXPECT_EQ(shell->logouts, 1);
  // The shell is called while the session still has its token; the token is cleared only after
  // that.
  EXPECT_EQ(shell->tokenAtLogout, token);
  const auto post = all("POST", kLogout).front();
  // Unlike the DELETEs, the logout carries the token in its body and leaves the header empty.
  EXPECT_EQ(post.header("token"), "");
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(post.body)).object(),
            (QJsonObject{{"username", "demo"}, {"token", token}}));
  for (const char* route : {kRemote, kVoip})
    EXPECT_EQ(all("DELETE", route).front().header("token"), token.toStdString());
  // The cloud ended the session.
  EXPECT_FALSE(world->accounts().userForToken(token.toStdString()));

  // In memory and on disk: the name and the password stay for the sign-in screen.
  auto& session = account::UserLoginModel::shareManager();
  EXPECT_TRUE(session.token().isNull());
  // Reloaded first, so that the check sees what was stored and not what is held in memory.
  platform::UserDefaults::standard().reload();
  EXPECT_FALSE(platform::UserDefaults::standard().contains(account::kUserTokenKey));
  // The name is blanked so that finding it again proves it came from the stored values.
  session.setUsername(QString());
  session.restoreFromDefaults();
  EXPECT_EQ(session.username(), "demo");
  EXPECT_FALSE(session.password().isEmpty());
  EXPECT_TRUE(session.token().isNull());

  // After a restart the Me tab asks nothing for the signed-out account.
  const size_t before = world->cloud().requests().size();
  auto again = std::make_shared<MyViewController>();
  showInTabs(again);
  again->clickExitButton();
  ASSERT_TRUE(waitUntil([&] { return !again->indicatorView()->isAnimating(); }));
  for (size_t i = before; i < world->cloud().requests().size(); ++i)
    EXPECT_EQ(world->cloud().requests()[i].header("token"), "");
}

TEST_F(Logout, AWithdrawalThatSucceededIsSentAgainOnTheNextTap) {
  // Only the VoIP withdrawal fails; the remote one succeeds on this first tap.
  answer(kVoip, Reply::Word, 0);
  tapAndWait();
  EXPECT_EQ(shell->logouts, 0);
  world->cloud().setFailure("DELETE", kVoip, 0);
  // The first attempt left two DELETEs behind, so this one is over at four. Two of them are remote
  // ones: a success from an earlier attempt is not remembered.
  tapAndWait(2);
  ASSERT_TRUE(waitUntil([&] { return shell->logouts == 1; }));
  EXPECT_EQ(seen("DELETE", kRemote), 2);
}

TEST_F(Logout, TheIndicatorTakesTheTouchesWhileItRuns) {
  // The slow reply keeps the attempt running while the test looks at what lies under the pointer.
  world->cloud().setDelay("DELETE", kRemote, 400);
  ASSERT_TRUE(waitUntil([&] { return me->exitButton() != nullptr; }));
  me->clickExitButton();
  const QPoint onButton = me->exitButton()->mapTo(me.get(), me->exitButton()->rect().center());
  // childAt() gives the topmost child at a point, so the indicator covers the button and a second
  // click cannot reach it.
  EXPECT_EQ(me->childAt(onButton), me->indicatorView());
  ASSERT_TRUE(waitUntil([&] { return shell->logouts == 1; }));
}

TEST_F(Logout, WithoutATokenBothGoOutBareAndTheCloudDecides) {
  account::UserLoginModel::shareManager().setToken(QString());
  tapAndWait();
  for (const char* route : {kRemote, kVoip})
    EXPECT_EQ(all("DELETE", route).front().header("token"), "");
  EXPECT_EQ(shell->logouts, 0);  // "invalid token" from the cloud
}

}  // namespace
}  // namespace profile
