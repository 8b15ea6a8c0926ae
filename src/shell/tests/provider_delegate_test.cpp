/*
 * Drives the provider delegate between a fake call screen and a recording user, and compares what
 * comes out at either end. Incoming calls are reported through the delegate and answered with an
 * error text, empty on success; the user's actions enter at the screen or the delegate and come
 * back as recorded events. Those events arrive off the main thread, so the tests wait for the
 * expected number before taking the next step.
 */
#include "shell/provider_delegate.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"

namespace {

using platform::testing::waitUntil;

// Writes each callback down as one line of text, so a test can compare their order. The mutex lets
// events() be polled while callbacks append on the call queue.
class User : public shell::ProviderUserDelegate {
 public:
  void userStartCallAction(const platform::CallAction& a) override {
    record("start " + a.handleValue().toStdString(), a);
  }
  void userAnswerCallAction(const platform::CallAction& a) override { record("answer", a); }
  void userEndCallAction(const platform::CallAction& a) override { record("end", a); }
  void userActivateAudioSession() override { record("audio", {}); }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  // The UUID follows the text, as in "answer" and then the UUID; the audio callback has no action
  // and stays plain "audio".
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
  // The same UUID twice: the first report gets an empty error, the second a text. Waiting for both
  // also keeps the locals alive until the callbacks that refer to them have run.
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
  // One answer makes two entries, the answer and the audio activation; waiting for both makes
  // "end" the third.
  ASSERT_TRUE(waitUntil([&] { return user->events().size() == 2; }));
  wrapper->endCallActionWithUUID(a, true);
  ASSERT_TRUE(waitUntil([&] { return user->events().size() == 3; }));
  const std::string id = a.toString().toStdString();
  EXPECT_EQ(user->events(), (std::vector<std::string>{"answer " + id, "audio", "end " + id}));
  EXPECT_EQ(screen->endTransactions(), std::vector<QUuid>{a});
}

TEST(ProviderDelegate, ShowsTheAppsIconLogsTheBundlesAndPassesOnAStartFromTheScreen) {
  std::mutex m;
  std::vector<std::string> lines;
  // Set before create(), which logs the icon line, and removed right after, since the sink refers
  // to this test's locals.
  platform::setLogSink([&](const std::string& line) {
    std::lock_guard lock(m);
    lines.push_back(line);
  });
  auto screen = std::make_shared<platform::FakeCallScreen>();
  auto wrapper = shell::ProviderDelegate::create(screen);
  platform::setLogSink(nullptr);
  const auto configuration = screen->configuration();
  EXPECT_EQ(configuration.maximumCallsPerCallGroup, 1);
  EXPECT_EQ(configuration.supportedHandleTypes,
            std::vector{platform::CallProviderConfiguration::PhoneNumber});
  // Data that did not decode would give a null image of size 0 by 0, so this checks the format
  // too.
  EXPECT_EQ(QImage::fromData(configuration.iconTemplateImageData, "PNG").size(), QSize(40, 40));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("bundle icon AppIcon,");
  }));

  auto user = std::make_shared<User>();
  wrapper->setDelegate(user);
  const QUuid ringing = QUuid::createUuid();
  const QUuid callBack = QUuid::createUuid();
  std::atomic<bool> rang = false;
  wrapper->reportsIncomingCallWithUuid(ringing, "PLDOORBELL0000000001", true,
                                       [&](const QString&) { rang = true; });
  // The screen must hold the ringing call first, or the start below would name a call new to it.
  ASSERT_TRUE(waitUntil([&] { return rang.load(); }));
  screen->userStartCall(ringing, "PLDOORBELL0000000001");  // a call the screen holds already
  screen->userStartCall(callBack, "PLDOORBELL0000000002");
  ASSERT_TRUE(waitUntil([&] { return !user->events().empty(); }));
  screen->userAnswer(ringing);
  // Three entries: the start of callBack, the answer and the audio. Had the held call's start been
  // passed on, it would stand at the front instead.
  ASSERT_TRUE(waitUntil([&] { return user->events().size() == 3; }));
  EXPECT_EQ(user->events().front(),
            "start PLDOORBELL0000000002 " + callBack.toString().toStdString());
}

}  // namespace
