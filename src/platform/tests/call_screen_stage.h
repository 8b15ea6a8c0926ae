/*
 * Joins a call screen of any type to a recording provider and observer, so that a test can report
 * a call, act on it and compare what each side heard. The provider's log is locked because its
 * callbacks come on another thread than the test's; the observer's changes must come on main and
 * need no lock. The waiting helpers run the main event loop, so call them from the main thread.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/call_screen.h"
#include "platform/main_queue.h"
#include "platform/testing/wait.h"

namespace call_screen_testing {

using platform::Call;
using platform::CallAction;
using platform::testing::waitUntil;

// Records what the provider's delegate hears, and on which side of the main thread.
class Provider : public platform::CallProviderDelegate {
 public:
  void performAnswerCallAction(const CallAction& action) override {
    record("answer", action);
    if (fulfilAnswers) {
      action.fulfill();
    } else {
      action.fail();
    }
  }
  void performEndCallAction(const CallAction& action) override {
    record("end", action);
    action.fulfill();
  }
  void didActivateAudioSession() override { record("audio on", {}); }
  void didDeactivateAudioSession() override { record("audio off", {}); }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  bool offMainOnly() const { return offMainOnly_; }
  // Atomic because the test changes it while callbacks read it on another thread; set it before
  // the answer it should affect.
  std::atomic<bool> fulfilAnswers = true;

 private:
  void record(const std::string& what, std::optional<CallAction> action) {
    std::lock_guard lock(mutex_);
    if (platform::MainQueue::isMain()) offMainOnly_ = false;
    events_.push_back(action ? what + " " + action->callUUID().toString().toStdString() : what);
  }

  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  // Starts true and a single callback on main clears it for good, so it proves something only once
  // events were recorded.
  bool offMainOnly_ = true;
};

class Observer : public platform::CallObserverDelegate {
 public:
  void callChanged(const Call& call) override {
    EXPECT_TRUE(platform::MainQueue::isMain());
    changes.push_back(call);
  }
  std::vector<Call> changes;
};

// Formats a UUID exactly as record() does, so that "end " + text(a) equals the logged entry.
std::string text(const QUuid& uuid) { return uuid.toString().toStdString(); }

template <class Screen>
struct Stage {
  explicit Stage(std::shared_ptr<Screen> s = std::make_shared<Screen>()) : screen(std::move(s)) {
    screen->setDelegate(provider);
    screen->setObserver(observer);
  }

  // Reports a call and waits for the answer and, when it rings, for its faces; returns the error.
  QString report(const QUuid& uuid, const QString& caller = "Front door") {
    const auto heardOf = [&] {
      return std::ranges::count_if(observer->changes,
                                   [&](const Call& call) { return call.uuid == uuid; });
    };
    // The UUID may have earlier changes, as when an ended call's UUID is reported again, so only a
    // count above this one proves the new ring.
    const auto heardBefore = heardOf();
    std::optional<QString> result;
    std::mutex m;
    screen->reportNewIncomingCall(
        uuid, {platform::CallProviderConfiguration::PhoneNumber, caller, false, caller},
        [&](const QString& error) {
          EXPECT_FALSE(platform::MainQueue::isMain());
          std::lock_guard lock(m);
          result = error;
        });
    EXPECT_TRUE(waitUntil([&] {
      std::lock_guard lock(m);
      return result.has_value();
    }));
    // The reporter hears of the ring before the screen shows it.
    if (result == QString()) {
      // Only an accepted call is waited for: a refused one need not bring a change, and the wait
      // would then run to its timeout.
      EXPECT_TRUE(waitUntil([&] { return heardOf() > heardBefore; }));
    }
    EXPECT_TRUE(platform::testing::drainMainQueue());
    // An empty string means success, so a missing answer needs a text of its own.
    return result.value_or("no answer");
  }

  // Counts all events since the stage was built, and more than count also passes.
  bool waitForEvents(size_t count) {
    return waitUntil([&] { return provider->events().size() >= count; }) &&
           platform::testing::drainMainQueue();
  }

  std::shared_ptr<Screen> screen;
  std::shared_ptr<Provider> provider = std::make_shared<Provider>();
  std::shared_ptr<Observer> observer = std::make_shared<Observer>();
};

}  // namespace call_screen_testing
