// Pushes come from the push service: a frame on the channel, the payload inside it with its
// device event or hand-over, the Base64 JSON record of a door-lock event, and the push the app
// is launched with. Each is read and handled as the app does, up to the alert it asks for.
#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "devices/device_event_type.h"
#include "fuzz_application.h"
#include "shell/app_delegate.h"
#include "shell/door_lock_event_info.h"
#include "shell/push_event_handler.h"
#include "shell/push_payload.h"
#include "shell/web_socket_push_service.h"

namespace {

// The handler's alerts are made on the main queue; no window shows them. The app's folders are
// a temporary one's.
void startInTemporaryHome() {
  static QTemporaryDir home;
  static const bool started = [] {
    qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
    startApplication<QApplication>("push_message_fuzz");
    return true;
  }();
  (void)started;
}

void handle(shell::PushEventHandler& handler, const QVariantMap& payload) {
  const PushPayload push(payload);
  (void)push.device();
  (void)push.guid();
  (void)push.apsAlert();
  handler.handlePushEvents(payload);
  if (const auto kind = devices::deviceEventType(push.type());
      kind == devices::DeviceEventType::DoorLock || kind == devices::DeviceEventType::DoorLockInfo)
    handler.pushTypeDoorLockEvent(payload, *kind);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  startInTemporaryHome();
  static shell::PushEventHandler handler(nullptr);
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (const auto frame = WebSocketPushService::readFrame(text)) {
    handle(handler, frame->payload);
    if (frame->kind == PushKind::Remote) handler.pushTypeTransferLive(frame->payload);
  }
  const QVariantMap launch = AppDelegate::launchOptionsWithPush(text);
  handle(handler, launch.value(AppDelegate::kLaunchOptionsRemoteNotificationKey).toMap());
  const DoorLockEventInfo info = DoorLockEventInfo::decode(text);
  handler.handleDoorLockEventTpye5(info, QStringLiteral("uid"), QString());
  handler.handleDoorLockEventTpye6(info, QStringLiteral("uid"), QString());
  QCoreApplication::processEvents();
  return 0;
}
