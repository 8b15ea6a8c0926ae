#pragma once

#include <QUuid>
#include <QVariantMap>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "shell/push_service.h"
#include "ui_foundation/gcd_timer.h"

namespace call_test {

// The calls' short delays, run when the test moves time on.
class HeldClock : public PushClock {
 public:
  std::function<void()> after(int ms, std::function<void()> work) override {
    auto cancelled = std::make_shared<bool>(false);
    timers_.push_back({now_ + ms, std::move(work), cancelled});
    return [cancelled] { *cancelled = true; };
  }
  void advance(int ms) {
    now_ += ms;
    std::vector<Timer> due;
    std::erase_if(timers_, [&](Timer& t) {
      if (*t.cancelled || t.at > now_) return *t.cancelled;
      due.push_back(std::move(t));
      return true;
    });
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

// The call notifications posted, by name, in order.
class PostedCalls {
 public:
  PostedCalls() {
    namespace n = platform::notifications;
    for (const char* name :
         {n::INCOMING_ANSWER, n::INCOMING_CONVERSATION_END, n::INCOMING_AUDIO_SESSION_ACTIVATE,
          n::INCOMING_AUDIO_SESSION_DEACTIVATE, n::INCOMING_ANSWER_CUSTOM,
          n::INCOMING_UNANSWER_CUSTOM}) {
      platform::NotificationCenter::defaultCenter().addObserver(
          this, name, [this](const platform::Notification& n) {
            names.push_back(n.name);
            infos.push_back(n.userInfo);
          });
    }
  }
  ~PostedCalls() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
  int count(const std::string& name) const {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }
  void clear() {
    names.clear();
    infos.clear();
  }

  std::vector<std::string> names;
  std::vector<QVariantMap> infos;
};

// A countdown tick short enough for tests; each tick stands for the app's second.
class ShortTicks {
 public:
  static constexpr int kTickMs = 20;
  ShortTicks() { GCDTimer::setTickMs(kTickMs); }
  ~ShortTicks() { GCDTimer::setTickMs(1000); }
};

inline QVariantMap doorbellPush(const QUuid& guid, const QVariant& name = "Front door",
                                const QString& uid = "PLDOORBELL0000000001") {
  QVariantMap push{{"uid", uid},
                   {"guid", guid.toString(QUuid::WithoutBraces)},
                   {"device", "1"},
                   {"other", "https://127.0.0.1:6443/images/press.jpg"}};
  if (name.isValid()) push.insert("aps", QVariantMap{{"name", name}});
  return push;
}

}  // namespace call_test
