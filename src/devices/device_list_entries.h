#pragma once

#include <QVariantMap>

#include "device_model.h"

namespace ui {
class NavigationController;
}

namespace devices {

// Where the device list leads. The screens behind them come later and fill these in; until
// then a tap that needs one does nothing.
class LiveScreenEntry {
 public:
  virtual ~LiveScreenEntry() = default;
  // Shows the live view of `model` on the list's stack, unless a live view is already there.
  virtual void pushToLiveVC(ui::NavigationController* /*navigation*/,
                            const DeviceModelPtr& /*model*/) {}
  // Set when the live view was left by tapping a push banner.
  bool isClickPushNoti = false;
};

class SettingsEntry {
 public:
  virtual ~SettingsEntry() = default;
  virtual void pushSettings(ui::NavigationController* /*navigation*/,
                            const DeviceModelPtr& /*model*/) {}
};

class AlarmNavigator {
 public:
  virtual ~AlarmNavigator() = default;
  virtual void gotoAlarmLogViewController() {}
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

// Acts on a remote push that arrived while the app runs, by its "type".
class PushEvents {
 public:
  virtual ~PushEvents() = default;
  virtual void handlePushEvents(const QVariantMap& /*payload*/) {}
};

struct DeviceListEntries {
  std::shared_ptr<LiveScreenEntry> live = std::make_shared<LiveScreenEntry>();
  std::shared_ptr<SettingsEntry> settings = std::make_shared<SettingsEntry>();
  std::shared_ptr<AlarmNavigator> alarms = std::make_shared<AlarmNavigator>();
  std::shared_ptr<OnboardingEntry> onboarding = std::make_shared<OnboardingEntry>();
  std::shared_ptr<PushBinding> push = std::make_shared<PushBinding>();
  std::shared_ptr<PushEvents> pushEvents = std::make_shared<PushEvents>();
};

}  // namespace devices
