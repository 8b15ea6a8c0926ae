#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "device_event_type.h"
#include "device_model.h"

namespace ui {
class NavigationController;
class ViewController;
}  // namespace ui

namespace devices {

// Where the device list leads. The screens behind them come later and fill these in; until
// then a tap that needs one does nothing.

// The one live screen of the list, which the live view's side makes.
class LiveScreenEntry {
 public:
  virtual ~LiveScreenEntry() = default;
  // The live screen, made on first use and kept; null where there is none.
  virtual std::shared_ptr<ui::ViewController> liveVC() { return nullptr; }
  // Whether `screen` is the live screen; never makes it.
  virtual bool isLiveVC(const ui::ViewController* /*screen*/) const { return false; }
  // The device the live screen shows when it is next pushed.
  virtual void setDevModel(const DeviceModelPtr& /*model*/) {}
  // The live screen, already on a stack, turns to `model`: in front it hangs up its call and
  // reconnects to the new device; covered, it shows the device when it appears again. A screen
  // on the same device only takes the record and its call marks.
  virtual void switchDevModel(const DeviceModelPtr& /*model*/) {}
  // Leaves the live screen as its back button does.
  virtual void clickBaseBackButton() {}
  // The live screen's banner over the status bar.
  virtual void showTopAlertView(const QString& /*title*/, const QString& /*detail*/) {}
  // The same banner offering a live view handed over: a tap runs `watch` where the live
  // screen's own banner leads to the Messages tab.
  virtual void showHandOverTopAlert(const QString& /*title*/, const QString& /*detail*/,
                                    std::function<void()> /*watch*/) {}
  // Whether the live screen was left by tapping a push banner; reading clears it.
  virtual bool takeClickPushNoti() { return false; }
};

class SettingsEntry {
 public:
  virtual ~SettingsEntry() = default;
  virtual void pushSettings(ui::NavigationController* /*navigation*/,
                            const DeviceModelPtr& /*model*/) {}
};

// The alarm page of the Messages tab.
class AlarmNavigator {
 public:
  virtual ~AlarmNavigator() = default;
  // `messagesRoot` is the root of the Messages tab's stack; the alarm page shows when it is
  // the event list's manager.
  virtual void selectAlarmLogViewController(ui::ViewController* /*messagesRoot*/) {}
};

class OnboardingEntry {
 public:
  virtual ~OnboardingEntry() = default;
  virtual void pushSelectDevice(ui::NavigationController* /*navigation*/) {}
};

// Uploads the VoIP and the remote push tokens, VoIP first.
class PushBinding {
 public:
  virtual ~PushBinding() = default;
  virtual void bindPush() {}
};

// Acts on a push by its "type": one that arrived while the app runs, or parts of the one the
// app was launched with.
class PushEvents {
 public:
  virtual ~PushEvents() = default;
  virtual void handlePushEvents(const QVariantMap& /*payload*/) {}
  // The two door-lock event types.
  virtual void pushTypeDoorLockEvent(const QVariantMap& /*payload*/, DeviceEventType /*type*/) {}
  // Type 100: a friend handed a live view over.
  virtual void pushTypeTransferLive(const QVariantMap& /*payload*/) {}
};

class ViewController;

// The list's doorbell-call handling, which opens the live view for an answered call. The list
// calls it once its view is set up; it lives, observers and all, as long as the list.
class IncomingCalls {
 public:
  virtual ~IncomingCalls() = default;
  virtual void addIncomingHandleNotification(ViewController& /*list*/) {}
};

struct DeviceListEntries {
  std::shared_ptr<LiveScreenEntry> live = std::make_shared<LiveScreenEntry>();
  std::shared_ptr<SettingsEntry> settings = std::make_shared<SettingsEntry>();
  std::shared_ptr<AlarmNavigator> alarms = std::make_shared<AlarmNavigator>();
  std::shared_ptr<OnboardingEntry> onboarding = std::make_shared<OnboardingEntry>();
  std::shared_ptr<PushBinding> push = std::make_shared<PushBinding>();
  std::shared_ptr<PushEvents> pushEvents = std::make_shared<PushEvents>();
  std::shared_ptr<IncomingCalls> calls = std::make_shared<IncomingCalls>();
};

}  // namespace devices
