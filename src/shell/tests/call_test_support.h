/*
 * Shared helpers for the call tests: a clock moved by hand, a recorder for both managers' signals,
 * a shortened countdown tick and a builder for doorbell pushes. A test hands the clock to the
 * manager it creates, connects the recorder to that manager, sends in a built push and then reads
 * the recorded names and payloads. The recorder's lists grow until clear(), so a test that counts
 * per step clears them in between.
 */
#pragma once

#include <QObject>
#include <QUuid>
#include <QVariantMap>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"
#include "shell/push_service.h"
#include "ui_foundation/gcd_timer.h"

namespace call_test {

// The calls' short delays, run when the test moves time on.
class HeldClock : public PushClock {
 public:
  // The returned function cancels by setting a flag shared with the timer. It stays valid to call
  // after the timer has run or been removed.
  std::function<void()> after(int ms, std::function<void()> work) override {
    auto cancelled = std::make_shared<bool>(false);
    timers_.push_back({now_ + ms, std::move(work), cancelled});
    return [cancelled] { *cancelled = true; };
  }
  // Runs what is due at the new time, the exact moment included. After after(250, work),
  // advance(249) leaves the timer waiting and a further advance(1) runs it.
  void advance(int ms) {
    now_ += ms;
    std::vector<Timer> due;
    std::erase_if(timers_, [&](Timer& t) {
      // Returning the flag covers both cases: a cancelled timer is erased without running, and one
      // still in the future is kept.
      if (*t.cancelled || t.at > now_) return *t.cancelled;
      due.push_back(std::move(t));
      return true;
    });
    // The work runs after the erasing is finished, because it may call after() and add to timers_.
    // A timer added that way waits for the next advance, even with a delay of 0.
    for (auto& t : due) t.work();
  }

 private:
  struct Timer {
    int at;
    std::function<void()> work;
    std::shared_ptr<bool> cancelled;
  };
  int now_ = 0;
  std::vector<Timer> timers_;
};

// The call managers' signals, by name, in order, with the push each carried.
class CallSignals {
 public:
  static constexpr const char* kAnswer = "incomingAnswer";
  static constexpr const char* kConversationEnd = "incomingConversationEnd";
  static constexpr const char* kAudioActivate = "incomingAudioSessionActivate";
  static constexpr const char* kAudioDeactivate = "incomingAudioSessionDeactivate";
  static constexpr const char* kAnswerCustom = "incomingAnswerCustom";
  static constexpr const char* kUnanswerCustom = "incomingUnanswerCustom";
  static constexpr const char* kPushWhenInLive = "incomingPushWhenInLive";

  template <class... Managers>
  explicit CallSignals(Managers&... managers) {
    (watch(managers), ...);
  }
  void watch(shell::CallKitManager& calls) {
    using M = shell::CallKitManager;
    // context_ is the receiver of each connection, so the connections end with this object and the
    // manager may outlive it.
    QObject::connect(&calls, &M::incomingAnswer, &context_,
                     [this](const QVariantMap& payload, const QUuid& callUuid) {
                       record(kAnswer, payload);
                       // Filled by answers alone, so its indexes do not line up with those of
                       // names and infos.
                       answeredUuids.push_back(callUuid);
                     });
    QObject::connect(&calls, &M::incomingConversationEnd, &context_,
                     [this] { record(kConversationEnd); });
    QObject::connect(&calls, &M::incomingAudioSessionActivate, &context_,
                     [this] { record(kAudioActivate); });
    QObject::connect(&calls, &M::incomingAudioSessionDeactivate, &context_,
                     [this] { record(kAudioDeactivate); });
  }
  void watch(shell::CallManager& calls) {
    using M = shell::CallManager;
    QObject::connect(&calls, &M::incomingAnswerCustom, &context_,
                     [this](const QVariantMap& payload) { record(kAnswerCustom, payload); });
    QObject::connect(&calls, &M::incomingUnanswerCustom, &context_,
                     [this] { record(kUnanswerCustom); });
    QObject::connect(&calls, &M::incomingPushWhenInLive, &context_,
                     [this](const QVariantMap& payload) { record(kPushWhenInLive, payload); });
  }
  int count(const std::string& name) const {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }
  void clear() {
    names.clear();
    infos.clear();
    answeredUuids.clear();
  }

  std::vector<std::string> names;
  std::vector<QVariantMap> infos;
  std::vector<QUuid> answeredUuids;

 private:
  void record(const char* name, const QVariantMap& info = {}) {
    names.push_back(name);
    // A signal without a payload adds an empty map, which keeps infos[i] the payload of names[i].
    infos.push_back(info);
  }
  // Declared last and so destroyed first, which cuts the connections before the lists they write
  // to are gone.
  QObject context_;
};

// A countdown tick short enough for tests; each tick stands for the app's second.
class ShortTicks {
 public:
  static constexpr int kTickMs = 20;
  ShortTicks() { GCDTimer::setTickMs(kTickMs); }
  // Sets the normal tick rather than the one found at construction, so two of these should not
  // overlap.
  ~ShortTicks() { GCDTimer::setTickMs(1000); }
};

inline QVariantMap doorbellPush(const QUuid& guid, const QVariant& name = "Front door",
                                const QString& uid = "PLDOORBELL0000000001") {
  QVariantMap push{{"uid", uid},
                   {"guid", guid.toString(QUuid::WithoutBraces)},
                   {"device", "1"},
                   {"other", "https://127.0.0.1:6443/images/press.jpg"}};
  // An invalid name leaves out aps entirely, while an empty string is still a valid QVariant and
  // gives aps with a blank name.
  if (name.isValid()) push.insert("aps", QVariantMap{{"name", name}});
  return push;
}

}  // namespace call_test
