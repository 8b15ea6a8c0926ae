#include "shell/provider_delegate.h"

#include <gtest/gtest.h>

#include <mutex>

#include "platform/main_queue.h"
#include "platform/testing/wait.h"

namespace {

using platform::testing::waitUntil;

class User : public shell::ProviderUserDelegate {
 public:
  void userAnswerCallAction(const platform::CallAction& a) override { record("answer", a); }
  void userEndCallAction(const platform::CallAction& a) override { record("end", a); }
  void userActivateAudioSession() override { record("audio", {}); }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  void record(const std::string& what, std::optional<platform::CallAction> action) {
    std::lock_guard lock(mutex_);
    EXPECT_FALSE(platform::MainQueue::isMain()) << "on the call queue";
    events_.push_back(what + (action ? " " + action->callUUID().toString().toStdString() : ""));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

TEST(ProviderDelegate, ReportsAndPassesTheUsersActionsOnFulfilled) {
  auto screen = std::make_shared<platform::FakeCallScreen>();
  auto wrapper = shell::ProviderDelegate::create(screen);
  auto user = std::make_shared<User>();
  wrapper->setDelegate(user);
  EXPECT_TRUE(screen->configuration().supportsVideo);

  const QUuid a = QUuid::createUuid();
  std::mutex m;
  std::vector<QString> results;
  auto report = [&](const QUuid& uuid) {
    wrapper->reportsIncomingCallWithUuid(uuid, "PLDOORBELL0000000001", true,
                                         [&](const QString& error) {
                                           std::lock_guard lock(m);
                                           results.push_back(error);
                                         });
  };
  report(a);
  report(a);
  ASSERT_TRUE(waitUntil([&] {
    std::lock_guard lock(m);
    return results.size() == 2;
  }));
  EXPECT_EQ(results[0], "");
  EXPECT_NE(results[1], "") << "the screen refuses a UUID it holds";
  EXPECT_EQ(screen->reports()[0].second.handleValue, "PLDOORBELL0000000001");
  EXPECT_TRUE(screen->reports()[0].second.hasVideo);

  screen->userAnswer(a);
  ASSERT_TRUE(waitUntil([&] { return user->events().size() == 2; }));
  wrapper->endCallActionWithUUID(a, true);
  ASSERT_TRUE(waitUntil([&] { return user->events().size() == 3; }));
  const std::string id = a.toString().toStdString();
  EXPECT_EQ(user->events(), (std::vector<std::string>{"answer " + id, "audio", "end " + id}));
  EXPECT_EQ(screen->endTransactions(), std::vector<QUuid>{a});
}

}  // namespace
