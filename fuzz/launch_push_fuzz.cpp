// The push the app was launched with is kept in the user's defaults and acted on once the device
// list has arrived. Each input is that push twice: as the Base64 text a launch hands over, and as
// any JSON object the defaults could hold; the list acts on it with the push handler of the app.
// A ring asks the cloud for the device's token, which nobody on loopback answers.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/view_controller.h"
#include "fuzz_application.h"
#include "platform/config.h"
#include "platform/dlog.h"
#include "platform/user_defaults.h"
#include "shell/app_delegate.h"
#include "shell/push_event_handler.h"

namespace {

// Below libFuzzer's -timeout in scripts/run-fuzzers.sh: a token request that never ends is
// this program's finding, with its own message.
constexpr auto kWait = std::chrono::seconds(3);
std::atomic<int> tokensRefused{0};

std::shared_ptr<devices::ViewController>& list() {
  // Each input saves the defaults four times, each save synced to disk: on a busy machine's disk
  // a sync took past libFuzzer's -timeout, in memory it costs nothing.
  static QTemporaryDir home(QDir("/dev/shm").exists()
                                ? "/dev/shm/launch_push_fuzz-XXXXXX"
                                : QDir::tempPath() + "/launch_push_fuzz-XXXXXX");
  static auto* made = [] {
    qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
    startApplication<QApplication>("launch_push_fuzz");
    platform::setLogSink([](const std::string& line) {
      if (line.starts_with("launch push: no token")) ++tokensRefused;
    });
    // A cloud that refuses at once: a ring's token request ends within the input.
    platform::ConfigValues config;
    config.cloudBaseUrl = "http://127.0.0.1:9/v1/api";
    platform::Config::set(config);
    devices::DeviceListEntries entries;
    entries.pushEvents = std::make_shared<shell::PushEventHandler>(entries.live);
    auto* kept = new std::shared_ptr<devices::ViewController>(
        std::make_shared<devices::ViewController>(entries));
    return kept;
  }();
  return *made;
}

// Stored as the app stores it at launch, then read back by the list. A ring's token request
// ends, refused, before the next input: none is left on the request client's thread at exit.
void launchWith(const QVariantMap& push) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setDictionary(AppDelegate::kLaunchOptionsKey, push);
  defaults.synchronize();
  const int refusedBefore = tokensRefused;
  list()->dealLaunchOptions();
  if (defaults.contains(AppDelegate::kLaunchOptionsKey)) __builtin_trap();  // acted on once
  bool typed = false;
  const bool ring = push.value("type").toInt(&typed) == 0 && typed;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (ring && tokensRefused == refusedBefore && std::chrono::steady_clock::now() < deadline);
  if (tokensRefused != refusedBefore + (ring ? 1 : 0)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)list();
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QVariantMap launch = AppDelegate::launchOptionsWithPush(QString::fromLatin1(bytes));
  launchWith(launch.value(AppDelegate::kLaunchOptionsRemoteNotificationKey).toMap());
  launchWith(QJsonDocument::fromJson(bytes).object().toVariantMap());
  return 0;
}
