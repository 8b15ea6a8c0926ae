#include "platform/loop_thread.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QThread>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records on which thread it was destroyed.
class Witness : public QObject {
 public:
  Witness(QObject* parent, QThread** destroyedOn) : QObject(parent), destroyedOn_(destroyedOn) {}
  ~Witness() override { *destroyedOn_ = QThread::currentThread(); }

 private:
  QThread** destroyedOn_;
};

}  // namespace

TEST(LoopThread, WorkFromSeveralThreadsRunsThereInEachSendersOrder) {
  platform::LoopThread loop(QStringLiteral("loop test"));
  std::mutex mutex;
  std::vector<std::pair<int, int>> ran;  // sender, index
  bool allOnLoop = true;
  std::vector<std::thread> senders;
  for (int sender = 0; sender < 3; ++sender) {
    senders.emplace_back([&, sender] {
      for (int i = 0; i < 50; ++i) {
        loop.async([&, sender, i] {
          std::lock_guard lock(mutex);
          allOnLoop = allOnLoop && loop.isCurrent();
          ran.emplace_back(sender, i);
        });
      }
    });
  }
  for (auto& t : senders) t.join();
  loop.sync([] {});
  std::lock_guard lock(mutex);
  ASSERT_EQ(ran.size(), 150u);
  EXPECT_TRUE(allOnLoop);
  int next[3] = {0, 0, 0};
  for (const auto& [sender, i] : ran) EXPECT_EQ(i, next[sender]++);
}

TEST(LoopThread, WorkKeepsItsPlaceAmongQtsOwnPostedEvents) {
  platform::LoopThread loop(QStringLiteral("loop test"));
  std::vector<std::string> order;  // touched on the loop thread only until sync returns
  loop.async([&] { order.push_back("first"); });
  QMetaObject::invokeMethod(
      loop.context(), [&] { order.push_back("Qt's"); }, Qt::QueuedConnection);
  loop.async([&] { order.push_back("last"); });
  loop.sync([] {});
  EXPECT_EQ(order, (std::vector<std::string>{"first", "Qt's", "last"}));
}

TEST(LoopThread, SyncRunsAtOnceOnItsOwnThreadAndRethrows) {
  platform::LoopThread loop(QStringLiteral("loop test"));
  bool nestedRan = false;
  loop.sync([&] { loop.sync([&] { nestedRan = true; }); });
  EXPECT_TRUE(nestedRan);
  EXPECT_THROW(loop.sync([] { throw std::runtime_error("refused"); }), std::runtime_error);
  bool ranAfter = false;
  loop.sync([&] { ranAfter = true; });
  EXPECT_TRUE(ranAfter);
}

TEST(LoopThread, EndingDeletesTheContextsChildrenOnTheLoopThread) {
  QThread* destroyedOn = nullptr;
  QThread* loopThread = nullptr;
  {
    platform::LoopThread loop(QStringLiteral("loop test"));
    loop.sync([&] {
      loopThread = QThread::currentThread();
      new Witness(loop.context(), &destroyedOn);
    });
  }
  ASSERT_NE(loopThread, nullptr);
  EXPECT_EQ(destroyedOn, loopThread);
}
