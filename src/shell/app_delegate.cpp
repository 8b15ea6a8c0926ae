/*
 * Brings the app up in a fixed order, then sorts what the push channel and the desktop's
 * notifications deliver. didFinishLaunchingWithOptions puts up the window, installs the
 * presenters, loads the tab bar, covers it with the launch screen and stores the launch push; only
 * then does it register as a delegate, so callbacks find the window and its root ready. Tokens are
 * stored in the user defaults and then bound, ordinary pushes become a banner and a notification
 * centre post, and calls go to one of two handlers. The in-app handler, with the call it keeps, is
 * shared by the VoIP path, the local notification path and resigning active.
 */
#include "shell/app_delegate.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>

#include "account/app_messages.h"
#include "account/app_url_entry.h"
#include "account/facebook_sdk.h"
#include "account/we_chat_api.h"
#include "account/we_chat_api_manneger.h"
#include "devices/json_values.h"
#include "live/live_video_view.h"
#include "live/top_alert_presenter.h"
#include "platform/application.h"
#include "platform/audio_session.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/user_defaults.h"
#include "shell/root_tab_bar_controller.h"
#include "shell/user_bind_push_info.h"
#include "ui_foundation/tips_alert_view.h"

namespace {

namespace names = platform::notifications;

// The live screen's banner goes through the tab bar's class methods.
class TabBarTopAlert : public live::TopAlertPresenter {
 public:
  void showTopAlertView(const QString& title, const QString& detail,
                        std::function<void()> click) override {
    // Static calls, so the presenter keeps no pointer to a tab bar that could go before it.
    RootTabBarController::showTopAlertView(title, detail, std::move(click));
  }
  void hiddenTopAlertView(bool animated) override {
    RootTabBarController::hiddenTopAlertView(animated);
  }
};

// The launch screen: the logo over white, the app's name under it.
QWidget* makeLaunchView(QWidget* parent) {
  // Places everything from the parent's size at this moment. In a 400 by 800 parent the logo takes
  // x 140 to 260 and y 300 to 420, and the name's full-width row y 440 to 480, which leaves 20
  // between them. The name label stays empty here; customLaunchView fills it in.
  auto* view = new QWidget(parent);
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, Qt::white);
  view->setPalette(palette);
  const int width = parent->width();
  const int height = parent->height();
  auto* logo = new ui::ImageView(ui::Image::named("loginLogo"), view);
  logo->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  logo->setGeometry(width / 2 - 60, height / 2 - 100, 120, 120);
  auto* name = new ui::Label(view);
  name->setAlignment(Qt::AlignCenter);
  QFont font = name->font();
  font.setPointSize(22);
  font.setBold(true);
  name->setFont(font);
  name->setGeometry(0, height / 2 + 40, width, 40);
  view->setGeometry(0, 0, width, height);
  return view;
}

// One line of compact JSON for the log; an empty map reads {}.
QString describe(const QVariantMap& map) {
  return QString::fromUtf8(QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact));
}

}  // namespace

AppDelegate::AppDelegate(Services services) : services_(std::move(services)) {
  if (!services_.now) services_.now = [] { return QDateTime::currentSecsSinceEpoch(); };
  if (!services_.startCrashReporter) services_.startCrashReporter = [] {};
}

// The observer and the message presenter capture this and are held by process-wide objects, so
// they have to be taken back before the members go. The push channel is stopped for the same
// reason: nothing more should arrive during teardown.
AppDelegate::~AppDelegate() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (services_.push) services_.push->stop();
  live::TopAlertPresenter::install(nullptr);
  account::AppMessages::setPresenter(nullptr);
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap& launchOptions) {
  window_ = std::make_unique<ui::Window>();
  window_->setAutoFillBackground(true);
  QPalette palette = window_->palette();
  palette.setColor(QPalette::Window, Qt::white);
  window_->setPalette(palette);
  live::LiveVideoView::prepareWindow(window_.get());
  window_->makeKeyAndVisible();
  // Both presenters go in before the tab bar is built, so a message raised while its screens load
  // already has somewhere to go.
  account::AppMessages::setPresenter([this](const QString& text) { showMsg(text); });
  live::TopAlertPresenter::install(std::make_shared<TabBarTopAlert>());

  // The window is up, so the tab bar loads at once: its gate, restore and memo come first.
  root_ = std::make_shared<RootTabBarController>(services_.screens, services_.network);
  window_->setRootViewController(root_);
  root_->loadViewIfNeeded();

  launchView_ = customLaunchView(window_.get());

  auto& defaults = platform::UserDefaults::standard();
  // A plain start has no such key; value() then gives an invalid QVariant, which converts to no
  // map, so the stored push is removed.
  const QVariant push = launchOptions.value(kLaunchOptionsRemoteNotificationKey);
  // Only this launch's push: one left from an earlier launch must not act again.
  if (push.canConvert<QVariantMap>() && !push.toMap().isEmpty())
    defaults.setDictionary(kLaunchOptionsKey, push.toMap());
  else
    defaults.remove(kLaunchOptionsKey);
  defaults.synchronize();
  clearBadge();

  DLOG("launch options %s, state %d", qPrintable(describe(launchOptions)),
       int(platform::Application::shared().applicationState()));
  services_.startCrashReporter();
  account::WeChatApi::shared().registerApp(account::BrowserWeChatApi::kAppId);
  account::FacebookSdk::shared().didFinishLaunchingWithOptions(launchOptions);

  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::Application::kWillResignActiveNotification,
      [this](const platform::Notification&) { applicationWillResignActive(); });

  // The registrations pass weak_from_this(), which is empty inside a constructor; that is why they
  // run here, on an object already owned by a shared_ptr.
  voipRegistration();
  registerRemoteNotifcation();
  registerLocalNotification();
  return true;
}

QWidget* AppDelegate::customLaunchView(ui::Window* window, int fadeMs) {
  QWidget* view = makeLaunchView(window);
  // The last label among the launch view's own children shows the app's name.
  const auto labels = view->findChildren<ui::Label*>(QString(), Qt::FindDirectChildrenOnly);
  if (!labels.isEmpty()) labels.last()->setText(platform::Strings::get("AppName"));
  window->addOverlay(view);
  view->raise();
  // The window only borrows its overlays: one that goes mid-fade takes the launch screen along.
  QObject::connect(window, &QObject::destroyed, view, &QObject::deleteLater);
  // Either object may be gone when the fade ends, so both are held as QPointers. The overlay is
  // taken off the window before the view is deleted, since the window would otherwise keep a
  // pointer to a dead widget.
  ui::animateLook(view, {1, 1}, {0, 1}, fadeMs,
                  [window = QPointer<ui::Window>(window), view = QPointer<QWidget>(view)](bool) {
                    if (!view) return;
                    if (window) window->removeOverlay(view);
                    view->deleteLater();
                  });
  return view;
}

void AppDelegate::voipRegistration() {
  if (!services_.push) return;
  // The delegate is set before start(), so a token or push delivered straight away is not lost.
  // Being weak, it does not keep this object alive.
  services_.push->setDelegate(weak_from_this());
  services_.push->start();
}

void AppDelegate::registerRemoteNotifcation() {
  // The push channel above carries the remote pushes too; their banners are the desktop's.
  if (services_.notifications) services_.notifications->setDelegate(weak_from_this());
}

void AppDelegate::registerLocalNotification() {
  if (services_.notifications) services_.notifications->setRaiseWindow([this] { raiseWindow(); });
}

// bindRemotePush is handed no token, so the new one must be in the user defaults before the call.
// The VoIP token below follows the same order under its own key.
void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(UserBindPushInfo::kRemoteTokenKey, PushService::tokenText(token));
  defaults.synchronize();
  UserBindPushInfo::bindRemotePush();
}

void AppDelegate::didUpdatePushCredentials(const QByteArray& token) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(UserBindPushInfo::kVoipTokenKey, PushService::tokenText(token));
  defaults.synchronize();
  UserBindPushInfo::bindVoipPush();
}

void AppDelegate::didUpdatePushToken(PushKind kind, const QByteArray& token) {
  if (kind == PushKind::Voip)
    didUpdatePushCredentials(token);
  else
    didRegisterForRemoteNotificationsWithDeviceToken(token);
}

// A VoIP push goes to the call handlers alone, with no banner and no post. Any other kind gets its
// banner, if there are desktop notifications, and is then posted with the payload as its user
// info.
void AppDelegate::didReceivePush(PushKind kind, const QVariantMap& payload) {
  if (kind == PushKind::Voip) {
    didReceiveIncomingPushWithPayload(payload);
    return;
  }
  if (services_.notifications) services_.notifications->showRemoteNotification(payload);
  didReceiveRemoteNotification(payload);
}

void AppDelegate::didReceiveRemoteNotification(const QVariantMap& payload) {
  platform::NotificationCenter::defaultCenter().post(names::didReceiveRemoteNotification, nullptr,
                                                     payload);
}

void AppDelegate::didOpenRemoteNotification(const QVariantMap&) {
  DLOG("remote notification opened");
}

// A running live view in the active app comes first, whatever the system version. Otherwise the
// version decides: "10.0" gives 10.0 and takes the system screen, "9.3.5" gives 9.3 and takes the
// in-app one.
void AppDelegate::didReceiveIncomingPushWithPayload(const QVariantMap& payload) {
  const auto& application = platform::Application::shared();
  if (application.isLive() &&
      application.applicationState() == platform::Application::State::Active) {
    services_.inAppCalls->handleIncomingCallDuringLive(payload);
  } else if (systemVersionNumber(services_.systemVersion) >= kSystemCallScreenVersion) {
    services_.systemCalls->handleIncomingCall(payload);
  } else {
    services_.inAppCalls->handleIncomingCall(payload);
  }
}

void AppDelegate::didReceiveLocalNotification(const platform::LocalNotification& notification) {
  didReceiveLocalNotification(notification.userInfo);
}

void AppDelegate::didReceiveLocalNotification(const QVariantMap& info) {
  DLOG("local notification %s", qPrintable(describe(info)));
  clearBadge();
  // An action that is missing or not a string becomes an empty text and ends in the last branch,
  // which posts the local call push.
  const QJsonValue action = QJsonValue::fromVariant(info.value(QStringLiteral("action")));
  const QString actionText = action.isString() ? action.toString() : QString();
  if (actionText == QLatin1String("call")) {
    const int64_t incoming =
        devices::jsonInteger(QJsonValue::fromVariant(info.value(QStringLiteral("incomingDate"))));
    InAppCallHandler& calls = *services_.inAppCalls;
    // Exactly 30 seconds still counts as fresh: a call from second 1000 is taken up at 1030, while
    // at 1031 the kept call is cleared. With no call left to hand on, the notification is only
    // posted.
    if (services_.now() - incoming > kStaleCallSeconds) calls.setCallDic(std::nullopt);
    if (const auto call = calls.callDic())
      calls.handleIncomingCall(*call);
    else
      postLocalCallPush();
  } else if (actionText == QLatin1String("cancelCall")) {
    DLOG("call cancelled");
  } else {
    postLocalCallPush();
  }
}

void AppDelegate::clearBadge() {
  if (services_.notifications) services_.notifications->setApplicationIconBadgeNumber(0);
}

// Observers get just this fixed type, not the contents of the notification that led here.
void AppDelegate::postLocalCallPush() {
  platform::NotificationCenter::defaultCenter().post(
      names::didReceiveLocalNotification, nullptr,
      QVariantMap{{QStringLiteral("type"), QStringLiteral("localCallPush")}});
}

// Reached through the observer added at launch. Only the in-app handler is told; the system one is
// left alone.
void AppDelegate::applicationWillResignActive() { services_.inAppCalls->clickEndCallButton(); }

bool AppDelegate::openURL(const QUrl& url) { return account::AppUrlEntry::openURL(url); }

bool AppDelegate::handleOpenURL(const QUrl& url) {
  return account::WeChatApi::shared().handleOpenURL(url,
                                                    &account::WeChatApiManneger::shareManager());
}

void AppDelegate::raiseWindow() {
  // The window exists only from the launch on, so an earlier request does nothing. showNormal
  // comes first because raising a minimised window would not bring it back on screen.
  if (!window_) return;
  window_->showNormal();
  window_->raise();
  window_->activateWindow();
}

void AppDelegate::showMsg(const QString& text) {
  if (window_) window_->endEditing();
  auto* tip = new TipsAlertView;
  // A tip that shows frees itself when it closes. One that was refused never closes, so it has to
  // be deleted by hand below.
  tip->setAttribute(Qt::WA_DeleteOnClose);
  tip->showTipsWithContent(text);
  if (!tip->isShow()) delete tip;  // another tip is up
}

void AppDelegate::setAudioSession() { platform::AudioSession::setUpForVoice(); }

ui::ViewController* AppDelegate::getCurrentVC() { return ui::currentViewController(); }

int AppDelegate::supportedInterfaceOrientationsForWindow() {
  return platform::Application::shared().supportedInterfaceOrientations();
}

bool AppDelegate::redirectNSlogToDocumentFolder() {
  const QString path = QDir(platform::Paths::documents()).filePath(QStringLiteral("logTest.log"));
  // Append mode would keep the last run's text, so the file is removed first. Appending still
  // matters: both streams share the file, and each write goes to its end instead of over the
  // other's.
  QFile::remove(path);
  const QByteArray file = QFile::encodeName(path);
  return std::freopen(file.constData(), "a+", stdout) &&
         std::freopen(file.constData(), "a+", stderr);
}

double AppDelegate::systemVersionNumber(const QString& version) {
  // Stops before a second dot, because "10.3.1" as a whole is no number: the match is "10.3", read
  // as 10.3. Text without a leading number gives 0.0, which ranks below kSystemCallScreenVersion
  // and so selects the in-app call screen.
  static const QRegularExpression leading(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
  const auto match = leading.match(version);
  return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

QVariantMap AppDelegate::launchOptionsWithPush(const QString& base64) {
  // Strict decoding: one character outside the Base64 alphabet refuses the whole text, where the
  // default would skip it and decode the rest. Only white space around the text is forgiven. A
  // JSON array is refused as well, and an empty object passes here but counts as no push at
  // launch.
  const auto bytes = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
  const QJsonDocument json = bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
  if (!json.isObject()) {
    DLOG("launch push ignored: not Base64 of a JSON object");
    return {};
  }
  return {{kLaunchOptionsRemoteNotificationKey, json.object().toVariantMap()}};
}
