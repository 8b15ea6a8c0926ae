#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <QUrl>

#include "app_root.h"
#include "display_loss.h"
#include "platform/app_exit.h"
#include "platform/bundle_info.h"
#include "platform/file_faults.h"
#include "platform/main_queue.h"
#include "platform/own_files.h"
#include "platform/paths.h"
#include "platform/photos_manager.h"
#include "platform/share_sheet.h"
#include "platform/strings.h"
#include "platform/ui/tray_icon.h"
#include "platform/user_defaults.h"
#include "profile/web_engine_setup.h"
#include "quit_on_signal.h"
#include "url_forwarding.h"

int main(int argc, char** argv) {
  profile::prepareWebEngine();
  QApplication app(argc, argv);
  QApplication::setApplicationName("porchlight");
  // The window title and the call panel show this one, not the file-system name above.
  QApplication::setApplicationDisplayName(platform::BundleInfo::main().displayName);

  QCommandLineParser options;
  options.addHelpOption();
  const QCommandLineOption screenshot(
      "screenshot", "Save the window to <file> a few seconds after start, then quit.", "file");
  options.addOption(screenshot);
  const QCommandLineOption launchPush(
      "launch-push", "Start as if the push <payload> (Base64 of its JSON) had been tapped.",
      "payload");
  options.addOption(launchPush);
  const QCommandLineOption background("background", "Start with the window hidden (at login).");
  options.addOption(background);
  options.addPositionalArgument("url", "A porchlight:// URL to open (a sign-in answer).");
  options.process(app);

  const QStringList urls = options.positionalArguments();
  // A second start hands its URL, or none, to the running app and ends.
  const UrlForwarding::HandOver handOver =
      options.isSet(screenshot)
          ? UrlForwarding::HandOver::NoApp
          : UrlForwarding::handOver(urls.isEmpty() ? QUrl() : QUrl(urls.first()));
  if (handOver == UrlForwarding::HandOver::Taken) return 0;
  quitOnSignals();
  endThreadsOnDisplayLoss();
  // Folders and files made before the app kept them for the user alone.
  for (const QString& folder : {platform::Paths::documents(), platform::Paths::caches(),
                                platform::Paths::config(), platform::PhotosManager::albumPath()})
    platform::OwnFiles::tighten(folder);
  platform::ShareSheet::removeOldSharedPictures();

  AppRoot root(options.isSet(launchPush)
                   ? AppDelegate::launchOptionsWithPush(options.value(launchPush))
                   : QVariantMap());
  ui::TrayIcon tray(&root.window());
  if (options.isSet(background)) root.window().hide();
  platform::UserNotifications::shared()->followAppLifecycle();
  UrlForwarding forwarding([&root](const QUrl& url) {
    root.delegate().raiseWindow();
    if (!url.isEmpty()) root.openURL(url);
  });
  const QString links = platform::Strings::get("HandOverTitle");
  if (handOver == UrlForwarding::HandOver::Refused)
    root.alert(links, platform::Strings::get("HandOverRefused").arg(forwarding.path()));
  if (!forwarding.error().isEmpty()) {
    root.alert(
        links,
        platform::Strings::get("HandOverUnavailable").arg(forwarding.path(), forwarding.error()));
  }
  // Without its file the app forgets the sign-in at the next start: the user hears of it once.
  platform::UserDefaults::standard().setFailureHandler(
      [&root](const platform::UserDefaults::Failure& failure) {
        platform::MainQueue::async([&root, message = failure.message] {
          root.alert(platform::Strings::get("UserDefaultsTitle"), message);
        });
      });
  platform::FileFaults::setTeller([&root](const QString& message) {
    platform::MainQueue::async(
        [&root, message] { root.alert(platform::Strings::get("FileFaultTitle"), message); });
  });
  for (const QString& url : urls) root.openURL(QUrl(url));
  if (options.isSet(screenshot)) {
    const QString file = options.value(screenshot);
    // Long enough for the first cloud replies and pictures to arrive.
    QTimer::singleShot(4000, &root.window(), [&root, file] {
      root.window().grab().save(file);
      QCoreApplication::quit();
    });
  }
  const int code = app.exec();
  // What the screens left running ends while they and the application object still stand.
  platform::AppExit::run();
  platform::UserDefaults::standard().setFailureHandler(nullptr);
  platform::FileFaults::setTeller(nullptr);
  return code;
}
