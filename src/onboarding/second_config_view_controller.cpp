/*
 * Runs one set-up attempt at a time, with the Next button as its switch. A start passes the Wi-Fi
 * and password checks, opens the reply listener, sends the credentials through FirstTimeConfig and
 * arms a timer for the later search. Replies from the listener and the search meet in reply(),
 * which moves to the main queue, stops the run and then adds the device or ends. The flag
 * listening_ is the gate: it is set once a run is under way, and a reply handled after
 * stopConfig() clears it is dropped. The button, the countdown, leaving the screen and an accepted
 * reply all stop a run through stopConfig().
 */
#include "onboarding/second_config_view_controller.h"

#include <QDateTime>

#include "onboarding/config_screen_parts.h"
#include "onboarding/network_helper.h"
#include "platform/background_pool.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/user_defaults.h"

namespace onboarding {

SecondConfigViewController::SecondConfigViewController()
    : ConfigFormViewController(kCountdownSeconds) {}

SecondConfigViewController::~SecondConfigViewController() {
  searchTimer_.cancel();
  // The manager is shared, so it is touched only when this screen still has a run going;
  // destroying an idle screen leaves it alone.
  if (listening_) {
    auto& manager = devlink::UDPSearchManager::shareManager();
    manager.stopRevConfigSuccessInfo();
    manager.stopSearchDevices();
  }
}

// Needs the object to be owned by a shared_ptr already, so it cannot be called from the
// constructor or the destructor.
std::weak_ptr<SecondConfigViewController> SecondConfigViewController::weakSelf() {
  return std::static_pointer_cast<SecondConfigViewController>(shared_from_this());
}

// An 11-digit name gives 13 bytes: 3, 11, then the digits as single bytes. The length and each
// character keep only their low byte, which is enough for the digits startConfig() produces. An
// empty name gives no bytes at all.
QByteArray SecondConfigViewController::freeData(const QString& configName) {
  if (configName.isEmpty()) return {};
  QByteArray bytes;
  bytes.append(char(3));
  bytes.append(char(configName.size() & 0xff));
  for (const QChar c : configName) bytes.append(char(c.unicode() & 0xff));
  return bytes;
}

devlink::SearchParam SecondConfigViewController::searchParam() {
  return {"client_search", "RAZEVARA2", 100, "config", ""};
}

void SecondConfigViewController::viewDidLoad() {
  ConfigFormViewController::viewDidLoad();
  std::weak_ptr<SecondConfigViewController> weak = weakSelf();
  // The system may take a moment to answer.
  platform::BackgroundPool::global().async([weak] {
    const QString ssid = NetworkHelper::getSSID();
    // Widgets are touched only on the main queue. The screen may be gone by then, hence the weak
    // pointer, and an empty name leaves the fields as they are.
    platform::MainQueue::async([weak, ssid] {
      auto self = weak.lock();
      if (!self || ssid.isEmpty()) return;
      self->ssidTFView_->textField()->setText(ssid);
      // The same test guards the write in clickNextButton(), so a network's name cannot pull some
      // other stored setting into the password field.
      if (mayRememberUnder(ssid))
        self->pwTFView_->textField()->setText(platform::UserDefaults::standard().string(ssid));
    });
  });
  wifiReachability_ = platform::Reachability::reachabilityForLocalWiFi();
  // The callback is empty because startConfig() asks for the status at the moment it needs it.
  wifiReachability_->startNotifier([](platform::NetworkStatus) {});
}

void SecondConfigViewController::viewWillDisappear(bool animated) {
  ConfigFormViewController::viewWillDisappear(animated);
  // A run left going would end on whatever screen is then in front.
  if (listening_) stopConfig();
}

void SecondConfigViewController::clickNextButton() {
  const QString ssid = ssidTFView_->textField()->text();
  // Under the raw name a Wi-Fi called "userToken" would overwrite the session.
  if (mayRememberUnder(ssid)) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(ssid, pwTFView_->textField()->text());
    defaults.synchronize();
  }
  // The selected state is what tells a start from a stop. A start that is given up must therefore
  // unselect the button through cancelStart(), or the next tap would count as a stop.
  nextButton_->setSelected(!nextButton_->isSelected());
  if (nextButton_->isSelected()) {
    indictatorView_->setTips(countdownTips(kCountdownSeconds));
    // Forgets the device accepted in an earlier run; reply() would otherwise ignore it when it
    // answers again.
    configUID_.clear();
    startConfig();
  } else {
    stopConfig();
  }
}

void SecondConfigViewController::cancelStart() {
  nextButton_->setSelected(false);
  indictatorView_->stopAnimating();
}

void SecondConfigViewController::startConfig() {
  // The run's name is the time in tenths of a second: 1700000000123 ms becomes "17000000001". It
  // is taken anew at each start.
  configName_ = QString::number(qint64(QDateTime::currentMSecsSinceEpoch() / 100));
  if (wifiReachability_->currentReachabilityStatus() != platform::NetworkStatus::ReachableViaWiFi) {
    showAlert(platform::Strings::get("ConfigViewLanguage15"),
              {{platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default,
                [this] { cancelStart(); }}});
    return;
  }
  // An empty password is not refused outright: one of the alert's callbacks goes on with the run,
  // the other takes the start back.
  if (pwTFView_->textField()->text().isEmpty()) {
    presentViewController(
        noPasswordAlert([this] { continueSmartConfig(); }, [this] { cancelStart(); }), true);
    return;
  }
  continueSmartConfig();
}

void SecondConfigViewController::continueSmartConfig() {
  // Listening before the coding goes out: a device replies as soon as it has decoded it, and
  // does not reply again.
  auto& manager = devlink::UDPSearchManager::shareManager();
  manager.setDelegate(
      std::static_pointer_cast<devlink::UDPSearchManagerDelegate>(weakSelf().lock()));
  const bool hearing = manager.startRevConfigSuccessInfo();
  // When nothing can be sent, the listener and the delegate set just above are undone; listening_
  // is still false, so there is no run to stop.
  if (!startTransmitting()) {
    manager.stopRevConfigSuccessInfo();
    manager.setDelegate({});
    cancelStart();
    return;
  }
  // The run goes on without the listener, since the later search can also bring the device's
  // reply.
  if (!hearing) DLOG("the reply listener is deaf");
  startConfigUpdateConfigViewUI();
  std::weak_ptr<SecondConfigViewController> weak = weakSelf();
  // Drops a timer left from an earlier start, so that a run has one pending search at most.
  searchTimer_.cancel();
  searchTimer_ = platform::MainQueue::after(config_.searchDelayMs, [weak] {
    if (auto self = weak.lock()) self->configSearchDevice();
  });
  // Setting this last loses no early reply: reply() queues its check on the main queue, where it
  // runs after this method has returned.
  listening_ = true;
}

bool SecondConfigViewController::startTransmitting() {
  // The old transmitter goes before the new one is built, and the pointer stays null if the
  // constructor throws.
  firstTimeConfig_.reset();
  FirstTimeConfig::Options options;
  options.ip = NetworkHelper::getGatewayAddress();
  options.ssid = ssidTFView_->textField()->text();
  const QString password = pwTFView_->textField()->text();
  if (!password.isEmpty()) options.key = password;
  options.freeData = freeData(configName_);
  options.delayUs = 100;
  try {
    firstTimeConfig_ = std::make_unique<FirstTimeConfig>(options);
  } catch (const ConfigRefused& refused) {
    DLOG("smartConfig error! %s", refused.what());
    // Only the two length refusals have texts of their own, as the user can act on them; other
    // reasons get the general failure text.
    const char* key =
        refused.reason() == ConfigRefused::Reason::SsidTooLong  ? "ConfigViewSsidTooLong"
        : refused.reason() == ConfigRefused::Reason::KeyTooLong ? "ConfigViewKeyTooLong"
                                                                : "ConfigViewLanguage14";
    configTipsView_->showWithTips(platform::Strings::get(key));
    return false;
  } catch (const OSFailureException& failure) {
    DLOG("smartConfig error! %s", failure.what());
    configTipsView_->showWithTips(platform::Strings::get("ConfigViewLanguage14"));
    return false;
  }
  firstTimeConfig_->transmitSettings();
  return true;
}

// The configured list is split at commas and each part trimmed, so "a, b" gives "a" and "b", and
// the gap in "a,,b" is skipped.
void SecondConfigViewController::configSearchDevice() {
  std::vector<std::string> addresses;
  for (const QString& address :
       QString::fromStdString(config_.searchAddresses).split(',', Qt::SkipEmptyParts))
    addresses.push_back(address.trimmed().toStdString());
  devlink::UDPSearchManager::shareManager().startSearchDevicesWithParam(searchParam(), addresses);
}

// Can be called with nothing transmitting. The timer is cancelled first, so that no search starts
// after the stop, and the delegate is cleared last, once the listener and the search have ended.
void SecondConfigViewController::stopConfig() {
  searchTimer_.cancel();
  stopConfigUpdateConfigViewUI();
  if (firstTimeConfig_) {
    firstTimeConfig_->stopTransmitting();
    firstTimeConfig_.reset();
  }
  listening_ = false;
  auto& manager = devlink::UDPSearchManager::shareManager();
  manager.stopRevConfigSuccessInfo();
  manager.stopSearchDevices();
  manager.setDelegate({});
}

void SecondConfigViewController::countdownEnded() {
  configTipsView_->showWithTips(platform::Strings::get("ConfigViewLanguage14"));
  stopConfig();
}

void SecondConfigViewController::udpRevConfigSuccessInfoWithUid(const std::string& uid) {
  reply(uid);
}

void SecondConfigViewController::udpSearchDidConfigSuccessWithUid(const std::string& uid) {
  reply(uid);
}

void SecondConfigViewController::reply(const std::string& uid) {
  DLOG("config reply from %s", uid.c_str());
  std::weak_ptr<SecondConfigViewController> weak = weakSelf();
  // The uid is copied into the closure because the caller's reference need not outlive this call.
  platform::MainQueue::async([weak, uid = QString::fromStdString(uid)] {
    auto self = weak.lock();
    // A reply queued before the stop must not add the device a second time.
    if (!self || !self->listening_ || uid == self->configUID_) return;
    if (self->isAddDevice_) {
      self->configUID_ = uid;
      // Stopping before the request is sent clears listening_, so a second device's reply cannot
      // start another add.
      self->stopConfig();
      self->addDeviceWithUid(uid);
    } else if (self->deviceModel_ && uid == self->deviceModel_->uuid) {
      self->configUID_ = uid;
      self->stopConfig();
      self->configFinishWithTips(platform::Strings::get("ConfigViewLanguage13"));
    }
  });
}

void SecondConfigViewController::addDeviceWithUid(const QString& uid) {
  std::weak_ptr<SecondConfigViewController> weak = weakSelf();
  AddDeviceRequest::send(uid, [weak](const AddDeviceAnswer& answer) {
    // The answer is handled on the main queue, and it is dropped if the user has closed the screen
    // in the meantime.
    platform::MainQueue::async([weak, answer] {
      auto self = weak.lock();
      if (!self) return;
      if (answer.is("success")) {
        self->configFinishWithTips(platform::Strings::get("ConfigViewLanguage13"));
        platform::NotificationCenter::defaultCenter().post(
            platform::notifications::configAndAddDeviceSuccess);
      } else {
        // A transport error too: the user must not wait on a silent screen.
        self->configFinishWithTips(platform::Strings::get("ConfigViewLanguage14"));
      }
    });
  });
}

}  // namespace onboarding
