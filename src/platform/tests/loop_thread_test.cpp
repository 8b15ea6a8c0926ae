/*
 * Checks the order and thread of work handed to a loop thread, from other threads, from the loop
 * itself and at its end. The tests use an empty sync as a barrier: it returns only after the work
 * queued before it has run, so results can then be read.
 */
#include "platform/loop_thread.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt_only.h"

namespace {

// Notes each user event Qt delivers to it.
class Recorder : public QObject {
 public:
  Recorder(QObject* parent, std::mutex* handOver, std::vector<std::string>* order)
      : QObject(parent), handOver_(handOver), order_(order) {}

 protected:
  bool event(QEvent* e) override {
    // This is the lock under which the test makes the event, so making it is ordered before
    // reading its type here.
    std::lock_guard lock(*handOver_);
    if (e->type() != QEvent::User) return QObject::event(e);
    order_->push_back("Qt's");
    return true;
  }

 private:
  std::mutex* handOver_;
  std::vector<std::string>* order_;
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
  // All senders have been joined, so this lands behind their last piece of work.
  loop.sync([] {});
  std::lock_guard lock(mutex);
  ASSERT_EQ(ran.size(), 150u);
  EXPECT_TRUE(allOnLoop);
  int next[3] = {0, 0, 0};
  // The threads may interleave freely, but each sender's own indexes must come out as 0, 1, 2 up
  // to 49.
  for (const auto& [sender, i] : ran) EXPECT_EQ(i, next[sender]++);
}

TEST(LoopThread, WorkKeepsItsPlaceAmongQtsOwnPostedEvents) {
  platform::LoopThread loop(QStringLiteral("loop test"));
  std::vector<std::string> order;  // touched on the loop thread only until sync returns
  std::mutex handOver;             // orders Qt's event itself, which Qt hands over unseen
  Recorder* recorder = nullptr;
  // Made on the loop thread, since a QObject belongs to the thread that creates it and its parent
  // must live there too. Its events are then delivered on that loop.
  loop.sync([&] { recorder = new Recorder(loop.context(), &handOver, &order); });
  loop.async([&] { order.push_back("first"); });
  QEvent* event;
  {
    std::lock_guard lock(handOver);
    event = new QEvent(QEvent::User);
  }
  platform::runQtOnly([&] { QCoreApplication::postEvent(recorder, event); });
  loop.async([&] { order.push_back("last"); });
  loop.sync([] {});
  EXPECT_EQ(order, (std::vector<std::string>{"first", "Qt's", "last"}));
}

TEST(LoopThread, SyncRunsAtOnceOnItsOwnThreadAndRethrows) {
  platform::LoopThread loop(QStringLiteral("loop test"));
  bool nestedRan = false;
  // If the inner call were queued, the loop would wait for itself forever.
  loop.sync([&] { loop.sync([&] { nestedRan = true; }); });
  EXPECT_TRUE(nestedRan);
  EXPECT_THROW(loop.sync([] { throw std::runtime_error("refused"); }), std::runtime_error);
  bool ranAfter = false;
  // An exception passed to the caller must not end the loop, so later work still runs.
  loop.sync([&] { ranAfter = true; });
  EXPECT_TRUE(ranAfter);
}

TEST(LoopThread, WorkQueuedBeforeTheEndStillRuns) {
  // The counter outlives the inner block, whose end destroys the loop with up to 20 pieces of work
  // still waiting.
  std::atomic<int> ran{0};
  {
    platform::LoopThread loop(QStringLiteral("loop test"));
    for (int i = 0; i < 20; ++i) loop.async([&] { ++ran; });
  }
  EXPECT_EQ(ran, 20);
}
