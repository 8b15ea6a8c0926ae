/*
 * Checks who hears a posted notification and when, including changes to the list of observers
 * while a post is being delivered. Delivery is synchronous on the posting thread, so the tests
 * read their counters right after post without waiting. Observers and senders are told apart by
 * address alone, which is why plain ints stand in for them.
 */
#include "platform/notification_center.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndSenderOnThePostingThread) {
  NotificationCenter center;
  int any = 0, fromA = 0, other = 0;
  int a = 0, b = 0;
  std::thread::id deliveredOn;
  center.addObserver(&any, "ring", [&](const Notification& n) {
    ++any;
    deliveredOn = std::this_thread::get_id();
    EXPECT_EQ(n.userInfo.value("uid").toString(), "UID1");
  });
  // The last argument limits this observer to one sender. Of the two "ring" posts only the one
  // from a counts here, while the observer without a sender hears both.
  center.addObserver(
      &fromA, "ring", [&](const Notification&) { ++fromA; }, &a);
  center.addObserver(&other, "other", [&](const Notification&) { ++other; });

  center.post("ring", &a, {{"uid", "UID1"}});
  center.post("ring", &b, {{"uid", "UID1"}});
  EXPECT_EQ(any, 2);
  EXPECT_EQ(fromA, 1);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(NotificationCenter, RemoveByNameAndRemoveAll) {
  NotificationCenter center;
  int observer = 0, x = 0, y = 0;
  center.addObserver(&observer, "x", [&](const Notification&) { ++x; });
  center.addObserver(&observer, "y", [&](const Notification&) { ++y; });
  // Removing by name leaves the observer's other names in place; removing without a name, further
  // down, drops them all.
  center.removeObserver(&observer, "x");
  center.post("x");
  center.post("y");
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 1);
  center.removeObserver(&observer);
  center.post("y");
  EXPECT_EQ(y, 1);
}

TEST(NotificationCenter, ObserverRemovingItselfAndAnotherDuringDelivery) {
  NotificationCenter center;
  int first = 0, second = 0, firstCalls = 0, secondCalls = 0;
  center.addObserver(&first, "n", [&](const Notification&) {
    ++firstCalls;
    center.removeObserver(&first);
    // The second observer was registered when the post began, yet must not be called once it has
    // been removed.
    center.removeObserver(&second);
  });
  center.addObserver(&second, "n", [&](const Notification&) { ++secondCalls; });
  center.post("n");
  center.post("n");
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 0);
}

TEST(NotificationCenter, ObserverAddedDuringDeliveryWaitsForTheNextPost) {
  NotificationCenter center;
  int adder = 0, late = 0, lateCalls = 0;
  center.addObserver(&adder, "n", [&](const Notification&) {
    // An observer added in the middle of a post joins from the next one, so the count is still 0
    // after the first post and 1 after the second.
    center.addObserver(&late, "n", [&](const Notification&) { ++lateCalls; });
    center.removeObserver(&adder);
  });
  center.post("n");
  EXPECT_EQ(lateCalls, 0);
  center.post("n");
  EXPECT_EQ(lateCalls, 1);
}

TEST(NotificationCenter, PostsAddsAndRemovesFromManyThreads) {
  NotificationCenter center;
  std::atomic<int> delivered{0};
  std::vector<std::thread> threads;
  std::vector<int> observers(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        center.addObserver(&observers[t], "load", [&](const Notification&) { delivered++; });
        center.post("load");
        center.removeObserver(&observers[t]);
      }
    });
  }
  for (auto& t : threads) t.join();
  // Each post reaches at least the poster's own observer, which gives 8 * 500 = 4000. Observers of
  // other threads may be registered at that moment, so the total can be higher.
  EXPECT_GE(delivered.load(), 8 * 500);
  const int before = delivered;
  // Each round removed what it had added, so one more post must find nobody.
  center.post("load");
  EXPECT_EQ(delivered.load(), before);
}
