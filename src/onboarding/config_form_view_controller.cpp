/*
 * Provides the common part of a Wi-Fi entry form: two text rows, a description, a next button, a
 * busy indicator with a countdown, and a closing message that leads back to the device list.
 * viewDidLoad() builds the views, and the layout, countdown and finish methods rely on them being
 * there. startConfigUpdateConfigViewUI() begins the countdown; it ends through
 * stopConfigUpdateConfigViewUI(), through countdownEnded() at zero, or when the screen disappears.
 * The timers run on the main queue and hold the screen weakly.
 */
#include "onboarding/config_form_view_controller.h"

#include <QFontMetrics>
#include <QSet>

#include "onboarding/config_screen_parts.h"
#include "platform/strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/style.h"

namespace onboarding {

ConfigFormViewController::ConfigFormViewController(int countdownSeconds)
    : config_(OnboardingConfig::get()), countdownSeconds_(countdownSeconds) {}

ConfigFormViewController::~ConfigFormViewController() {
  countdownTimer_.cancel();
  finishTimer_.cancel();
}

// Fills in the number by replacing the literal "%d" in the translated text, so a translation
// without it shows no number.
QString ConfigFormViewController::countdownTips(int seconds) {
  return platform::Strings::get("ConfigViewLanguage11").replace("%d", QString::number(seconds));
}

// Refuses the empty key, the exact names listed and anything beginning with "lockState". The
// comparison is case-sensitive and whole: "LastWifiName" is refused, "LastWifiName2" is accepted.
bool ConfigFormViewController::mayRememberUnder(const QString& key) {
  static const QSet<QString> written = {"username",
                                        "password",
                                        "userToken",
                                        "reflash_key",
                                        "user_id",
                                        "isLoginType",
                                        "launchOptions",
                                        "DEVICE_REMOTE_PUSH_TOKEN",
                                        "DEVICE_VOIP_PUSH_TOKEN",
                                        "LastWifiName",
                                        "devices",
                                        "show_device_name",
                                        "open_device_list",
                                        "show_sc_pass",
                                        "enable_oob",
                                        "skip_oob"};
  return !key.isEmpty() && !written.contains(key) && !key.startsWith("lockState");
}

void ConfigFormViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  styleConfigScreen(this);

  ssidTFView_ = new ConfigEnterView;
  ssidTFView_->setParent(this);
  ssidTFView_->textField()->setPlaceholderText(platform::Strings::get("ConfigViewLanguage7"));
  ssidTFView_->setTitleName(platform::Strings::get("ConfigViewLanguage9"));
  ssidTFView_->textField()->setDelegate(this);
  pwTFView_ = new ConfigEnterView;
  pwTFView_->setParent(this);
  pwTFView_->textField()->setPlaceholderText(platform::Strings::get("ConfigViewLanguage8"));
  pwTFView_->setTitleName(platform::Strings::get("ConfigViewLanguage10"));
  pwTFView_->textField()->setDelegate(this);
  // Both rows get the wider title's width, so their fields start at the same x. The 2 extra leave
  // room for rounding.
  const QFontMetrics metrics(ui::Style::systemFont(17));
  const double titleW = std::max(metrics.horizontalAdvance(ssidTFView_->titleName()),
                                 metrics.horizontalAdvance(pwTFView_->titleName())) +
                        2;
  ssidTFView_->setTitleW(titleW);
  pwTFView_->setTitleW(titleW);

  desLabel_ = configDescription(this, Qt::gray, platform::Strings::get("ConfigViewLanguage6"));
  nextButton_ = configNextButton(this, [this] { clickNextButton(); });
  // This title appears only while the button is selected; stopConfigUpdateConfigViewUI() deselects
  // it and so brings the normal one back.
  nextButton_->setTitle(platform::Strings::get("ConfigViewLanguage12"), ui::Button::Selected);
  indictatorView_ = configIndicator(this);
  configTipsView_ = std::make_unique<ConfigTipsView>();
  layoutViews();
}

void ConfigFormViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // layoutViews() uses the child views without null checks, and a resize can come before
  // viewDidLoad() has made them.
  if (isViewLoaded()) layoutViews();
}

// At 320 by 568 the rows take y 20 to 120, the description is 256 wide at x 32 and y 170, and the
// button sits at y 468 with 60 below it. The indicator covers everything above the button but not
// the button.
void ConfigFormViewController::layoutViews() {
  ssidTFView_->setGeometry(0, 20, width(), 50);
  pwTFView_->setGeometry(0, 70, width(), 50);
  const int w = qRound(width() * 0.8);
  const int h = desLabel_->sizeThatFits(QSize(w, 0)).height();
  desLabel_->setGeometry((width() - w) / 2, 120 + 50, w, h);
  nextButton_->setGeometry(20, height() - 60 - 40, std::max(0, width() - 40), 40);
  roundConfigButton(nextButton_);
  indictatorView_->setGeometry(0, 0, width(), nextButton_->y());
}

void ConfigFormViewController::mousePressEvent(QMouseEvent* event) {
  if (tmpTextField_) tmpTextField_->resignFirstResponder();
  BaseViewController::mousePressEvent(event);
}

bool ConfigFormViewController::textFieldShouldReturn(ui::TextField* field) {
  field->resignFirstResponder();
  return true;
}

void ConfigFormViewController::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  // Keeps countdownEnded() from firing for a screen no longer shown. The finish timer is left
  // running.
  countdownTimer_.cancel();
}

// Calling it again restarts the count from zero, as the earlier timer is cancelled first.
void ConfigFormViewController::startConfigUpdateConfigViewUI() {
  indictatorView_->startAnimating();
  countDown_ = 0;
  countdownTimer_.cancel();
  // The screen must already be owned by a shared_ptr here; otherwise the weak pointer is empty and
  // the ticks do nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  countdownTimer_ = platform::MainQueue::every(config_.tickMs, [weak] {
    if (auto self = weak.lock()) static_cast<ConfigFormViewController*>(self.get())->updateTimer();
  });
}

void ConfigFormViewController::stopConfigUpdateConfigViewUI() {
  countdownTimer_.cancel();
  indictatorView_->stopAnimating();
  nextButton_->setSelected(false);
}

// Counts ticks, so the number shown is in seconds only if config_.tickMs is 1000. With a limit of
// 60 the first tick shows 59, the 59th shows 1, and the 60th shows nothing and calls
// countdownEnded().
void ConfigFormViewController::updateTimer() {
  ++countDown_;
  if (countDown_ >= countdownSeconds_) {
    // Cancelled before the call, so countdownEnded() may start a new countdown without losing it.
    countdownTimer_.cancel();
    countdownEnded();
    return;
  }
  indictatorView_->setTips(countdownTips(countdownSeconds_ - countDown_));
}

// A second call replaces the message and restarts the delay, so the screen goes back only once.
void ConfigFormViewController::configFinishWithTips(const QString& tips) {
  configTipsView_->showWithTips(tips);
  finishTimer_.cancel();
  std::weak_ptr<ViewController> weak = weak_from_this();
  finishTimer_ = platform::MainQueue::after(config_.finishMs, [weak] {
    // The strong reference lasts through the block: going back may release the navigation's hold
    // on this screen, and configTipsView_ is still needed afterwards.
    if (auto self = weak.lock()) {
      auto* screen = static_cast<ConfigFormViewController*>(self.get());
      screen->backToDeiveListViewController();
      screen->configTipsView_->hide();
    }
  });
}

void ConfigFormViewController::backToDeiveListViewController() { popToDeviceList(this); }

void ConfigFormViewController::showAlert(const QString& message,
                                         std::vector<ui::AlertAction> actions) {
  auto alert = ui::AlertController::alertControllerWithTitle(QString(), message);
  // The actions were taken by value, so they can be moved into the alert, in the order given.
  for (auto& action : actions) alert->addAction(std::move(action));
  presentViewController(alert, true);
}

}  // namespace onboarding
