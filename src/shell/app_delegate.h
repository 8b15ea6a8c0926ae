#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/network_information.h"
#include "platform/ui/window.h"
#include "platform/user_notifications.h"
#include "shell/incoming_call_handler.h"
#include "shell/push_service.h"
#include "shell/tab_screens.h"

class RootTabBarController;

// The application delegate: it owns the one window, starts the app, takes the push tokens and
// pushes and turns them into uploads, named notifications or calls, routes the sign-in
// providers' URLs, and offers the few app-wide services screens use. Make it with make_shared;
// main thread.
class AppDelegate : public QObject,
                    public PushServiceDelegate,
                    public platform::UserNotificationsDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
  Q_OBJECT

 public:
  // The push the app was launched with, kept for the device list.
  static constexpr const char* kLaunchOptionsKey = "launchOptions";
  static constexpr const char* kLaunchOptionsRemoteNotificationKey =
      "UIApplicationLaunchOptionsRemoteNotificationKey";
  static constexpr int kLaunchFadeMs = 500;
  // A ringing call's local notification older than this, in seconds, is stale.
  static constexpr int64_t kStaleCallSeconds = 30;
  static constexpr double kSystemCallScreenVersion = 10.0;

  struct Services {
    // Null: no push channel.
    std::shared_ptr<PushService> push;
    // Null: no desktop notifications.
    std::shared_ptr<platform::UserNotifications> notifications;
    // From system version 10.0 the system call screen rings calls, below it the in-app one.
    std::shared_ptr<IncomingCallHandler> systemCalls = std::make_shared<IncomingCallHandler>();
    std::shared_ptr<InAppCallHandler> inAppCalls = std::make_shared<InAppCallHandler>();
    TabScreens screens;
    std::shared_ptr<platform::NetworkInformation> network = platform::NetworkInformation::shared();
    QString systemVersion = QStringLiteral("10.0");
    // Seconds since 1970.
    std::function<int64_t()> now;
    // Reports what the last run left and watches this one.
    std::function<void()> startCrashReporter;
  };

  explicit AppDelegate(Services services);
  ~AppDelegate() override;

  // The launch, step by step; true.
  bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions);
  ui::Window* window() const { return window_.get(); }
  RootTabBarController* rootViewController() const { return root_.get(); }
  // The launch screen while it fades; null before and after.
  QWidget* launchView() const { return launchView_; }
  // Lays the launch screen over `window` and fades it out; it is gone once faded.
  static QWidget* customLaunchView(ui::Window* window, int fadeMs = kLaunchFadeMs);

  void voipRegistration();
  void registerRemoteNotifcation();
  void registerLocalNotification();
  void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& token);
  void didUpdatePushCredentials(const QByteArray& token);

  void didReceiveRemoteNotification(const QVariantMap& payload);
  // Every VoIP push is a doorbell call.
  void didReceiveIncomingPushWithPayload(const QVariantMap& payload);
  void didReceiveLocalNotification(const QVariantMap& info);
  void applicationWillResignActive();

  // A sign-in provider's answer: "facebook" anywhere in it goes to Facebook, anything else to
  // WeChat.
  bool openURL(const QUrl& url);
  // WeChat only.
  bool handleOpenURL(const QUrl& url);
  // Brings the window to the front (a URL handed over by a second start).
  void raiseWindow();

  void showMsg(const QString& text);
  static void setAudioSession();
  static ui::ViewController* getCurrentVC();
  static int supportedInterfaceOrientationsForWindow();
  // Sends standard output and error to "logTest.log" in Documents. Nothing calls it.
  static bool redirectNSlogToDocumentFolder();
  // The launch options of a start with `--launch-push <base64 JSON>`: the push under
  // kLaunchOptionsRemoteNotificationKey; none when the text is no Base64 JSON object.
  static QVariantMap launchOptionsWithPush(const QString& base64);
  // A version text's leading number, as "10.3.1" → 10.3.
  static double systemVersionNumber(const QString& version);

  // PushServiceDelegate
  void didUpdatePushToken(PushKind kind, const QByteArray& token) override;
  void didReceivePush(PushKind kind, const QVariantMap& payload) override;
  // platform::UserNotificationsDelegate
  void didReceiveLocalNotification(const platform::LocalNotification& notification) override;
  void didOpenRemoteNotification(const QVariantMap& payload) override;

 private:
  void clearBadge();
  void postLocalCallPush();

  Services services_;
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<RootTabBarController> root_;
  QPointer<QWidget> launchView_;
};
