// What a device answers the live view over its relay session besides the stream: that it is busy
// with another viewer (JSON naming them), its battery level, its resolution and the end of a
// history playback. Each input is handed to the live screen as each of these answers, as its
// session hands them on, and the screen shows what it says. The screen is never shown or
// started: nobody answers its servers.
#include <QApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/device_model.h"
#include "fuzz_application.h"
#include "live/live_room_view_controller.h"
#include "live/session/live_engines.h"
#include "live/session/live_session.h"
#include "wire/command.h"

namespace {

live::LiveRoomViewController& screen() {
  static QTemporaryDir home;
  static auto* made = [] {
    qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
    startApplication<QApplication>("live_device_reply_fuzz");
    const live::LiveEngines::Servers nobody{{"127.0.0.1", 9}, {"127.0.0.1", 9}, {"127.0.0.1", 9}};
    auto* kept = new std::shared_ptr<live::LiveRoomViewController>(
        std::make_shared<live::LiveRoomViewController>(
            std::make_shared<live::LiveEngines>(nobody)));
    auto device = std::make_shared<devices::DeviceModel>();
    device->uuid = QStringLiteral("PLDEVFUZZ00000000001");
    (*kept)->setDevModel(device);
    (*kept)->loadViewIfNeeded();
    return kept;
  }();
  return **made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& live = screen();
  for (const int type :
       {devlink::CommandCodeDeviceBusy, devlink::CommandCodeGetBatteryReply,
        devlink::CommandCodeGetResolutionReply, devlink::CommandCodeStopPlaybackReply}) {
    live.session().didRevData(data, int(size), type);
    QCoreApplication::processEvents();
  }
  return 0;
}
