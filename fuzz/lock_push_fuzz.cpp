// A lock's push names a key user added or removed at the lock: the push service hands the key
// list screen the payload, whose "other" is the Base64 JSON record. Each input is read twice, as
// that record of a push for the screen's lock and as a whole frame of the push channel, and the
// screen acts on it as it does in the app: the rows stay one per user, in order, within the IDs
// a lock has.
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/device_model.h"
#include "fuzz_application.h"
#include "lock_keys/keys_manager_controller.h"
#include "lock_keys/lock_package.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "shell/web_socket_push_service.h"

namespace {

constexpr const char* kLock = "LOCK-1";

// The screen over a lock with no session: whatever it would ask the lock is refused with a tip.
lock_keys::KeysManagerController& screen() {
  static QTemporaryDir home;
  static auto* made = [] {
    qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
    startApplication<QApplication>("lock_push_fuzz");
    auto* kept = new std::shared_ptr<lock_keys::KeysManagerController>(
        std::make_shared<lock_keys::KeysManagerController>());
    auto device = std::make_shared<devices::DeviceModel>();
    device->uuid = kLock;
    (*kept)->setDevModel(device);
    (*kept)->setTimerStart([](int, std::function<void()>) { return platform::TimerHandle(); });
    (*kept)->loadViewIfNeeded();
    return kept;
  }();
  return **made;
}

void post(const QVariantMap& payload) {
  platform::NotificationCenter::defaultCenter().post(
      platform::notifications::didReceiveRemoteNotification, nullptr, payload);
  QCoreApplication::processEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& keys = screen();
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  post({{"type", 5}, {"uid", kLock}, {"other", QString::fromLatin1(bytes.toBase64())}});
  if (const auto frame = WebSocketPushService::readFrame(QString::fromUtf8(bytes)))
    post(frame->payload);
  uint16_t previous = 0;
  for (const auto& key : keys.dataSource()) {
    if (key.userID <= previous || key.userID > lock_keys::LockMaxUserID) __builtin_trap();
    previous = key.userID;
  }
  return 0;
}
