/*
 * Checks the order, the thread and the end of life of work handed to the main queue, serial
 * queues, a background pool and the I/O runner. Tasks record into locals captured by reference, so
 * the tests wait for them, drain the queue or let the timers' time pass before looking. Work for
 * the main queue gets its turn while the test waits, since the test itself occupies the main
 * thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/background_pool.h"
#include "platform/io_runner.h"
#include "platform/main_queue.h"
#include "platform/serial_queue.h"
#include "platform/testing/wait.h"

using platform::testing::quietFor;
using platform::testing::waitUntil;

TEST(MainQueue, AsyncFromAnyThreadRunsOnMainInOrder) {
  std::vector<int> order;
  std::atomic<bool> allOnMain{true};
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      platform::MainQueue::async([&, i] {
        if (!platform::MainQueue::isMain()) allOnMain = false;
        order.push_back(i);
      });
    }
  });
  // Main runs nothing while it is blocked here, so async() must return without waiting for its
  // task, or this join would hang.
  worker.join();
  ASSERT_TRUE(waitUntil([&] { return order.size() == 100; }));
  EXPECT_TRUE(allOnMain);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(MainQueue, AfterFiresOnceAndCancelStopsIt) {
  int fired = 0, cancelled = 0;
  auto once = platform::MainQueue::after(10, [&] { ++fired; });
  auto never = platform::MainQueue::after(10, [&] { ++cancelled; });
  never.cancel();
  ASSERT_TRUE(waitUntil([&] { return fired == 1; }));
  quietFor(50);  // 5x the 10 ms timers
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_FALSE(once.active());
  EXPECT_FALSE(never.active());
}

TEST(MainQueue, CancelFromAnotherThreadBeforeTheTimerExists) {
  int fired = 0;
  auto handle = platform::MainQueue::after(0, [&] { ++fired; });
  // Main is blocked in the join until the cancel is done, so even a timer of 0 ms has had no
  // chance to fire.
  std::thread([&] { handle.cancel(); }).join();
  quietFor(30);  // the timer was of 0 ms
  EXPECT_EQ(fired, 0);
}

TEST(MainQueue, EveryRepeatsUntilCancelledFromItsOwnCallback) {
  int ticks = 0;
  // Declared ahead of every() so that the callback can refer to it; the callback first runs when
  // main waits, after the assignment.
  platform::TimerHandle handle;
  handle = platform::MainQueue::every(5, [&] {
    if (++ticks == 3) handle.cancel();
  });
  ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }));
  quietFor(40);  // 8x the 5 ms interval
  EXPECT_EQ(ticks, 3);
}

TEST(SerialQueue, RunsInOrderOneAtATimeOnItsOwnThread) {
  platform::SerialQueue queue("test.serial");
  EXPECT_EQ(queue.name(), "test.serial");
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 200; ++i) {
    queue.async([&, i] {
      // fetch_add gives the count before the addition: 0 when alone, 1 or more when another task
      // is still inside.
      if (running.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      running.fetch_sub(1);
    });
  }
  bool onQueue = false;
  // Queued behind the 200 tasks, so its return also means they are done and `order` can be read
  // without a lock.
  queue.sync([&] { onQueue = queue.isCurrent(); });
  EXPECT_TRUE(onQueue);
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialQueue, SyncRethrowsAndTheQueueKeepsWorking) {
  platform::SerialQueue queue("test.throw");
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  int after = 0;
  queue.sync([&] { after = 1; });
  EXPECT_EQ(after, 1);
}

TEST(SerialQueue, DestructionRunsWhatIsQueued) {
  std::atomic<int> done{0};
  {
    platform::SerialQueue queue("test.drain");
    for (int i = 0; i < 50; ++i) queue.async([&] { done.fetch_add(1); });
  }
  EXPECT_EQ(done, 50);
}

TEST(SerialQueue, EndRunsWhatIsQueuedJoinsAndLaterWorkRunsOnTheCaller) {
  platform::SerialQueue queue("test.end");
  std::atomic<int> done{0};
  std::thread::id queueThread;
  queue.async([&] { queueThread = std::this_thread::get_id(); });
  for (int i = 0; i < 50; ++i) queue.async([&] { done.fetch_add(1); });
  queue.end();
  EXPECT_EQ(done, 50);
  std::thread::id ranOn;
  // After end() the task runs inside async() itself, so the result can be read on the next line
  // with no wait.
  queue.async([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  int synced = 0;
  queue.sync([&] { synced = 1; });
  EXPECT_EQ(synced, 1);
  // An exception from async work stays inside the queue even when the caller runs it; sync, below,
  // passes it on.
  queue.async([] { throw std::runtime_error("after the end"); });
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  EXPECT_NE(queueThread, std::this_thread::get_id());
  queue.end();
}

TEST(SerialQueue, ItsOwnerLetGoInItsOwnWorkStillRunsWhatIsQueued) {
  // A task that holds the queue's owner may be the last to let go of it, so the queue ends on
  // its own thread, which it cannot join.
  struct Owner {
    platform::SerialQueue queue{"test.owner"};
  };
  auto owner = std::make_shared<Owner>();
  std::promise<void> gate;
  std::atomic<int> done{0};
  // Holds the queue until main has let go. The second task then has the last strong reference, so
  // the owner ends on the queue's thread while the third task is still waiting its turn.
  owner->queue.async([opened = gate.get_future().share()] { opened.wait(); });
  owner->queue.async([held = owner] {});
  owner->queue.async([&] { done.fetch_add(1); });
  const std::weak_ptr<Owner> watch = owner;
  owner.reset();
  gate.set_value();
  ASSERT_TRUE(platform::testing::waitOffMain([&] { return done == 1; }));
  EXPECT_TRUE(watch.expired());
}

TEST(BackgroundPool, RunsWorkConcurrently) {
  std::atomic<int> inside{0}, done{0};
  std::mutex gate;
  platform::BackgroundPool pool(4);
  gate.lock();
  for (int i = 0; i < 4; ++i) {
    pool.async([&] {
      inside.fetch_add(1);
      std::lock_guard wait(gate);
      done.fetch_add(1);
    });
  }
  // None leaves before the gate opens: four inside at once is four running side by side.
  const bool together = waitUntil([&] { return inside == 4; });
  // Opened before the result is checked, since workers left waiting on the gate could not finish
  // when the pool ends.
  gate.unlock();
  EXPECT_TRUE(together);
  EXPECT_TRUE(waitUntil([&] { return done == 4; }));
}

TEST(IoRunner, RunsHandlersOnItsThread) {
  std::atomic<bool> ran{false}, onRunner{false};
  boost::asio::post(platform::IoRunner::shared().context(), [&] {
    onRunner = platform::IoRunner::shared().isCurrent();
    // Set last, so that once main sees it `onRunner` already has its final value.
    ran = true;
  });
  ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
  EXPECT_TRUE(onRunner);
}
