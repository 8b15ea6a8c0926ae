/*
 * Hands a Wi-Fi name and password to a device over the device's own hotspot, then waits until the
 * cloud reports the device online. clickNextButton checks the input and starts or stops a run; a
 * run listens for UDP replies and posts a start form to the hotspot. A reply triggers the
 * credentials form and, for a new uid, a chain of online checks that ends in success or, when
 * adding, in an add request first. Callbacks hop to the main queue and test listening_, ended_ or
 * isWillDisappear_ there, while chains_ holds the uids with a request or wait pending.
 */
#include "onboarding/second_ap_config_view_controller.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "onboarding/config_screen_parts.h"
#include "onboarding/network_helper.h"
#include "onboarding/simulated_networks.h"
#include "platform/application.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/system_settings.h"
#include "platform/ui/alert_controller.h"
#include "platform/user_defaults.h"

namespace onboarding {
namespace {

const QString kRefused = QStringLiteral("+&%^");
// Separates the name from the password in the form body. A name or password containing it would
// make the split ambiguous, so clickNextButton turns both away.
const QString kFormMarker = QStringLiteral("_SSIDPASSWORD_");

// Passwords are remembered per network: the one for "Home" is stored under "Home_ap".
QString apKey(const QString& ssid) { return ssid + "_ap"; }

}  // namespace

SecondApConfigViewController::SecondApConfigViewController()
    : ConfigFormViewController(kCountdownSeconds) {}

SecondApConfigViewController::~SecondApConfigViewController() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // The search manager is shared, so it is stopped only if this screen's run is still listening.
  if (listening_) devlink::UDPSearchManager::shareManager().stopRevConfigSuccessInfo();
}

// Relies on shared_from_this, so the screen must already be owned by a shared_ptr; it cannot be
// called from the constructor or the destructor.
std::weak_ptr<SecondApConfigViewController> SecondApConfigViewController::weakSelf() {
  return std::static_pointer_cast<SecondApConfigViewController>(shared_from_this());
}

// Compares the part before the first hyphen. With the prefix "Cam", both "Cam-12" and plain "Cam"
// match, but "Cam2-12" does not.
bool SecondApConfigViewController::isDeviceHotspot(const QString& ssid, const QString& prefix) {
  return !ssid.isEmpty() && ssid.section('-', 0, 0) == prefix;
}

bool SecondApConfigViewController::isContainWithString(const QString& text) {
  return std::any_of(kRefused.begin(), kRefused.end(), [&](QChar c) { return text.contains(c); });
}

QString SecondApConfigViewController::credentialsForm(const QString& ssid,
                                                      const QString& password) {
  return QStringLiteral("__SL_P_ULD=") + ssid + kFormMarker + password;
}

// Expects a non-empty array whose first object has a numeric online_time in seconds, close enough
// to now in either direction. Any other shape, a time given as a string included, counts as
// offline, which makes the caller ask again.
bool SecondApConfigViewController::isOnline(const QByteArray& answer, qint64 now) {
  const QJsonDocument document = QJsonDocument::fromJson(answer);
  if (!document.isArray() || document.array().isEmpty()) return false;
  const QJsonValue time = document.array().first().toObject().value("online_time");
  if (!time.isDouble()) return false;
  // Compared as doubles: a time beyond 64 bits must not overflow the conversion.
  return std::abs(double(now) - time.toDouble()) <= kOnlineWindowSeconds;
}

QString SecondApConfigViewController::onlineUrl(const QString& uid) {
  return account::MyHttpManneger::urlWithQuery(account::CloudAPIBaseURL() + "/device/online",
                                               {{"uid", uid}, {"online_type", "21"}});
}

QString SecondApConfigViewController::hotspotUrl() const {
  QString url = "http://" + QString::fromStdString(config_.hotspotHost);
  // Port 80 is what http implies and is left out; 8080 would be written after the host as ":8080".
  if (config_.hotspotPort != 80) url += ":" + QString::number(config_.hotspotPort);
  return url + "/No_content";
}

void SecondApConfigViewController::viewDidLoad() {
  ConfigFormViewController::viewDidLoad();
  pwTFView_->textField()->setInputMethodHints(Qt::ImhPreferLatin);
  auto& defaults = platform::UserDefaults::standard();
  const QString last = defaults.string("LastWifiName");
  ssidTFView_->textField()->setText(last);
  // Without a remembered name the key would be just "_ap", which belongs to no network.
  if (!last.isEmpty()) pwTFView_->textField()->setText(defaults.string(apKey(last)));
  // Back from the system's settings the app becomes active again; a settings window that
  // leaves the app active (ours, a desktop panel beside it) is caught by the name's change.
  std::weak_ptr<SecondApConfigViewController> weak = weakSelf();
  // viewWillDisappear clears observing_, so a refill still queued at that moment does nothing when
  // its turn comes.
  auto refill = [weak](const platform::Notification&) {
    platform::MainQueue::async([weak] {
      if (auto self = weak.lock(); self && self->observing_) self->fillFromCurrentWifi();
    });
  };
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(this, platform::Application::kDidBecomeActiveNotification, refill);
  center.addObserver(this, SimulatedNetworks::kWifiNameChanged, refill);
}

void SecondApConfigViewController::viewWillAppear(bool animated) {
  ConfigFormViewController::viewWillAppear(animated);
  // Lowered again on return, since addDeviceWithUid refuses to work while it is set.
  isWillDisappear_ = false;
  reachability_ = platform::Reachability::reachabilityForInternetConnection();
  std::weak_ptr<SecondApConfigViewController> weak = weakSelf();
  reachability_->startNotifier([weak](platform::NetworkStatus status) {
    if (auto self = weak.lock()) self->updateInterfaceWithReachability(status);
  });
}

void SecondApConfigViewController::viewWillDisappear(bool animated) {
  ConfigFormViewController::viewWillDisappear(animated);
  // Online and add answers still on their way test this flag and then neither poll again nor
  // finish the run.
  isWillDisappear_ = true;
  countdownTimer_.cancel();
  reachability_.reset();
  // Not again, should the screen come into view once more.
  observing_ = false;
  // Its replies would otherwise act for a screen the user has left.
  if (listening_) stopConfig();
}

// With no network, or on a device's hotspot, both fields stay as they are. The password field
// changes only if one is stored for the network.
void SecondApConfigViewController::fillFromCurrentWifi() {
  if (const auto ssid = dealGetWifiNameFunction()) {
    ssidTFView_->textField()->setText(*ssid);
    const QString stored = platform::UserDefaults::standard().string(apKey(*ssid));
    if (!stored.isEmpty()) pwTFView_->textField()->setText(stored);
  }
}

bool SecondApConfigViewController::isConnectedDeviceWiFi() const {
  return isDeviceHotspot(NetworkHelper::getSSID(), config_.hotspotPrefix);
}

// A device's hotspot is reported as no name, because the form asks for the network the device
// should join, not the one it offers.
std::optional<QString> SecondApConfigViewController::dealGetWifiNameFunction() const {
  const QString ssid = NetworkHelper::getSSID();
  if (ssid.isEmpty() || isDeviceHotspot(ssid, config_.hotspotPrefix)) return std::nullopt;
  return ssid;
}

bool SecondApConfigViewController::shouldChangeCharactersInRange(ui::TextField* field, int, int,
                                                                 const QString& replacement) {
  // Deleting text arrives as an empty replacement, which contains() would find in any string,
  // hence the first test. The second looks for the whole replacement inside kRefused: a typed "&"
  // is stopped here, while a pasted "a&b" passes and is caught by clickNextButton.
  if (!replacement.isEmpty() && kRefused.contains(replacement)) {
    showTipsWithTips(platform::Strings::get(
        field == ssidTFView_->textField() ? "ConfigViewLanguage24" : "ConfigViewLanguage2"));
    return false;
  }
  return true;
}

// Leaving the name field brings up the password stored for that name, if there is one. Leaving the
// password field just warns and keeps the text.
void SecondApConfigViewController::textFieldDidEndEditing(ui::TextField* field) {
  if (field == ssidTFView_->textField()) {
    const QString ssid = field->text();
    if (ssid.isEmpty()) return;
    const QString stored = platform::UserDefaults::standard().string(apKey(ssid));
    if (!stored.isEmpty()) pwTFView_->textField()->setText(stored);
  } else if (field == pwTFView_->textField() && isContainWithString(field->text())) {
    showTipsWithTips(platform::Strings::get("ConfigViewLanguage2"));
  }
}

// The checks come before the storing, so refused input is not remembered. Being on the device's
// hotspot is tested first because both forms are posted to it.
void SecondApConfigViewController::clickNextButton() {
  if (!isConnectedDeviceWiFi()) {
    showPrefsAlertView();
    return;
  }
  const QString ssid = ssidTFView_->textField()->text();
  const QString password = pwTFView_->textField()->text();
  // An "&" in the name would split the raw form as surely as one in the password.
  if (isContainWithString(ssid)) {
    showTipsWithTips(platform::Strings::get("ConfigViewLanguage24"));
    return;
  }
  if (isContainWithString(password)) {
    showTipsWithTips(platform::Strings::get("ConfigViewLanguage2"));
    return;
  }
  if (ssid.contains(kFormMarker) || password.contains(kFormMarker)) {
    showTipsWithTips(platform::Strings::get("ConfigViewFormMarker"));
    return;
  }
  // An open network's empty password is not stored, and in that case LastWifiName keeps its former
  // value too.
  if (!password.isEmpty() && !ssid.isEmpty()) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(apKey(ssid), password);
    defaults.setString("LastWifiName", ssid);
    defaults.synchronize();
  }
  // The button's selected state doubles as the run's switch: one press selects it and starts, the
  // next deselects it and stops.
  nextButton_->setSelected(!nextButton_->isSelected());
  if (nextButton_->isSelected()) {
    indictatorView_->setTips(countdownTips(kCountdownSeconds));
    // Forgetting the last uid lets the same device start a fresh online check in this run;
    // otherwise its reply would look like a repeat.
    configUID_.clear();
    ended_ = false;
    startConfig();
  } else {
    stopConfig();
  }
}

// An empty name ends the attempt with an alert, and an empty password asks whether to go on.
// Nothing is sent or listened for until continueSmartConfig runs.
void SecondApConfigViewController::startConfig() {
  if (ssidTFView_->textField()->text().isEmpty()) {
    showAlert(platform::Strings::get("ConfigViewLanguage20"),
              {{platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default,
                [this] { stopConfigUpdateConfigViewUI(); }}});
    return;
  }
  if (pwTFView_->textField()->text().isEmpty()) {
    presentViewController(noPasswordAlert([this] { continueSmartConfig(); },
                                          [this] { stopConfigUpdateConfigViewUI(); }),
                          true);
    return;
  }
  continueSmartConfig();
}

// The order matters: the delegate is in place before listening starts, and listening starts before
// the start form goes out, so a quick reply finds a receiver.
void SecondApConfigViewController::continueSmartConfig() {
  auto& listener = devlink::UDPSearchManager::shareManager();
  listener.setDelegate(
      std::static_pointer_cast<devlink::UDPSearchManagerDelegate>(weakSelf().lock()));
  startConfigUpdateConfigViewUI();
  // Holds whether listening really began. If it did not, udpRevConfigSuccessInfoWithUid ignores
  // replies.
  listening_ = listener.startRevConfigSuccessInfo();
  startUdpServer();
}

void SecondApConfigViewController::stopConfig() {
  stopConfigUpdateConfigViewUI();
  countdownTimer_.cancel();
  // Cleared here so that replies already queued on the main queue are dropped. The delegate is
  // taken back below because the manager outlives this screen.
  listening_ = false;
  auto& listener = devlink::UDPSearchManager::shareManager();
  listener.stopRevConfigSuccessInfo();
  listener.setDelegate({});
}

void SecondApConfigViewController::countdownEnded() {
  configTipsView_->showWithTitle(platform::Strings::get("ConfigViewLanguage22"),
                                 platform::Strings::get("ConfigViewLanguage23"));
  stopConfig();
}

// The HTTP answer is just logged. What moves the run forward is the device's UDP reply.
void SecondApConfigViewController::startUdpServer() {
  account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl2(
      hotspotUrl(), startForm(),
      [](const std::optional<QByteArray>&, const std::optional<account::HttpUrlResponse>& response,
         const std::optional<account::HttpError>& error) {
        if (error)
          DLOG("start form: %s", qUtf8Printable(error->text));
        else if (response)
          DLOG("start form answered %s", qUtf8Printable(response->mimeType));
      });
}

// The fields are read at the moment of sending, so a repeated form carries whatever they hold by
// then.
void SecondApConfigViewController::apConfig() {
  account::MyHttpManneger::shareManneger().postHttpsRequestWithUrl2(
      hotspotUrl(),
      credentialsForm(ssidTFView_->textField()->text(), pwTFView_->textField()->text()),
      [](const std::optional<QByteArray>&, const std::optional<account::HttpUrlResponse>&,
         const std::optional<account::HttpError>& error) {
        if (error) DLOG("credentials form: %s", qUtf8Printable(error->text));
      });
}

void SecondApConfigViewController::udpRevConfigSuccessInfoWithUid(const std::string& uid) {
  DLOG("config reply from %s", uid.c_str());
  std::weak_ptr<SecondApConfigViewController> weak = weakSelf();
  // The uid is copied into the task, since the reference may not last until the main queue runs
  // it.
  platform::MainQueue::async([weak, uid = QString::fromStdString(uid)] {
    auto self = weak.lock();
    // A reply queued before a stop is not acted on after it.
    if (!self || !self->listening_ || self->ended_) return;
    // Moving a device: only that device's reply counts.
    if (!self->isAddDevice_ && self->deviceModel_ && uid != self->deviceModel_->uuid) return;
    // Sent again for each accepted reply, also from a device already known, whereas the online
    // check below starts only when the uid differs from the last one.
    self->apConfig();
    if (uid != self->configUID_) {
      self->configUID_ = uid;
      self->addDeviceWithUid(uid);
    }
  });
}

// A uid stays in chains_ while its request or wait is pending, so a network change cannot start a
// second chain beside the first. Different uids may be checked side by side.
void SecondApConfigViewController::addDeviceWithUid(const QString& uid) {
  if (isWillDisappear_ || ended_ || chains_.contains(uid)) return;
  chains_.insert(uid);
  std::weak_ptr<SecondApConfigViewController> weak = weakSelf();
  account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
      onlineUrl(uid), account::UserLoginModel::shareManager().token(),
      [weak, uid](const std::optional<QByteArray>& data,
                  const std::optional<account::HttpUrlResponse>&,
                  const std::optional<account::HttpError>& error) {
        // A transport error or a missing body counts as offline, so it leads to another try rather
        // than to an ending.
        const bool online = !error && data && isOnline(*data, QDateTime::currentSecsSinceEpoch());
        platform::MainQueue::async([weak, uid, online] {
          auto self = weak.lock();
          if (!self) return;
          // Removed before the early return below; a uid left behind would block its checks when
          // the screen comes back.
          self->chains_.remove(uid);
          if (self->isWillDisappear_ || self->ended_) return;
          if (!online) {
            self->scheduleNextPoll(uid);
          } else if (self->isAddDevice_) {
            // Put back for the length of the add request, so that no new online check starts
            // meanwhile. dealAddAnswer takes it out.
            self->chains_.insert(uid);
            self->unexpiredAddDeviceWithUid(uid);
          } else {
            self->successEnding();
          }
        });
      });
}

// The uid is held during the wait and must be removed before the next call, or addDeviceWithUid
// would return at once. With the default of 1000 ms, checks follow about a second after each
// answer.
void SecondApConfigViewController::scheduleNextPoll(const QString& uid) {
  chains_.insert(uid);
  std::weak_ptr<SecondApConfigViewController> weak = weakSelf();
  platform::MainQueue::after(config_.retryMs, [weak, uid] {
    if (auto self = weak.lock()) {
      self->chains_.remove(uid);
      self->addDeviceWithUid(uid);
    }
  });
}

void SecondApConfigViewController::unexpiredAddDeviceWithUid(const QString& uid) {
  std::weak_ptr<SecondApConfigViewController> weak = weakSelf();
  AddDeviceRequest::send(uid, [weak, uid](const AddDeviceAnswer& answer) {
    platform::MainQueue::async([weak, uid, answer] {
      if (auto self = weak.lock()) self->dealAddAnswer(uid, answer);
    });
  });
}

void SecondApConfigViewController::dealAddAnswer(const QString& uid,
                                                 const AddDeviceAnswer& answer) {
  chains_.remove(uid);
  if (isWillDisappear_ || ended_) return;
  if (answer.kind == AddDeviceAnswer::Kind::TransportError) {
    // Not silent: the device is online, so ask again shortly.
    DLOG("add device: no answer");
    scheduleNextPoll(uid);
    return;
  }
  // A device that is already this user's counts as success, so a repeated add after a lost answer
  // still ends well. One that belongs to someone else ends the run with an alert.
  if (answer.is("success") || answer.is("added to myself"))
    successEnding();
  else if (answer.is("uid exist") || answer.is("added to others"))
    refusedEnding();
}

// ended_ is raised before the post and the stop, so an answer from another uid's chain cannot
// bring about a second ending. The post comes first, ahead of the closing message.
void SecondApConfigViewController::successEnding() {
  ended_ = true;
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::configAndAddDeviceSuccess);
  stopConfig();
  configFinishWithTips(platform::Strings::get("ConfigViewLanguage13"));
}

// As with success, ended_ keeps late answers out while the alert is up. Its button leads back to
// the device list.
void SecondApConfigViewController::refusedEnding() {
  ended_ = true;
  stopConfig();
  showAlert(platform::Strings::get("ConfigViewLanguage21"),
            {{platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default,
              [this] { backToDeiveListViewController(); }}});
}

// One alert at a time: an edit that ends with a warning and a press of the button could otherwise
// stack two for the same text.
void SecondApConfigViewController::showTipsWithTips(const QString& tips) {
  if (presentedViewController()) return;
  showAlert(
      tips,
      {{platform::Strings::get("ConfigViewLanguage31"), ui::AlertAction::Style::Default, {}}});
}

// Nothing is started here. After joining the hotspot the user presses the button again, and the
// check in clickNextButton is repeated.
void SecondApConfigViewController::showPrefsAlertView() {
  auto alert =
      ui::AlertController::alertControllerWithTitle(platform::Strings::get("ConfigViewLanguage35"),
                                                    platform::Strings::get("ConfigViewLanguage36"));
  alert->addAction(
      {platform::Strings::get("ActionTitleSettings"), ui::AlertAction::Style::Default, [] {
         auto settings = platform::SystemSettings::shared();
         if (settings->canOpen()) settings->open(platform::SystemSettings::Page::WiFi);
       }});
  alert->addAction(
      {platform::Strings::get("ActionTitleCancel"), ui::AlertAction::Style::Cancel, {}});
  presentViewController(alert, true);
}

void SecondApConfigViewController::updateInterfaceWithReachability(platform::NetworkStatus status) {
  // A settings window does not deactivate the app here: a network change may be the join.
  if (!listening_) fillFromCurrentWifi();
  if (status == platform::NetworkStatus::NotReachable || configUID_.isEmpty() || !isAddDevice_)
    return;
  // Checks at once after a network change, which helps when no chain is running for the last uid.
  // While one is pending, chains_ makes this call do nothing.
  addDeviceWithUid(configUID_);
}

}  // namespace onboarding
