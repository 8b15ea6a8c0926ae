// The relay's session messages and the device's replies.
#include <QJsonDocument>
#include <QJsonObject>

#include "link/command.h"
#include "live/live_session_position.h"
#include "live/living_room_base_vc.h"
#include "platform/dlog.h"
#include "platform/strings.h"

namespace live {

void LivingRoomBaseVC::didRevData(const uint8_t* data, int len, int type) {
  // Null data or a negative length becomes an empty payload; cast directly, a negative length
  // would turn into a huge size.
  const std::span<const uint8_t> payload(data, data ? size_t(std::max(len, 0)) : 0);
  switch (type) {
    case devlink::CommandCodeP2PReady:
      // With the link already open and its type known, the message just moves the position to
      // connected. Otherwise a connect starts, unless one is under way or done, so repeated ready
      // messages do not start a second.
      if (p2pOpen_ && p2pHelper()->P2P_GetType() >= 0) {
        setLiveSessionPosition(LiveSessionPositionP2PConnected);
      } else if (const int position = liveSessionPosition();
                 position != LiveSessionPositionP2PConnecting &&
                 position != LiveSessionPositionP2PConnected) {
        p2pConnect();
      }
      return;
    case devlink::CommandCodeStartAVAnswer:
      setLiveSessionPosition(LiveSessionPositionType22Received);
      return;
    case devlink::CommandCodeDeviceBusy:
      deviceBusy(payload);
      return;
    default:
      // The payload still points into the caller's bytes, so the reply hooks must copy whatever
      // they keep.
      deviceReply(type, payload);
  }
}

void LivingRoomBaseVC::deviceBusy(std::span<const uint8_t> payload) {
  const auto json = QJsonDocument::fromJson(
      QByteArray(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size())));
  // Bytes that are not JSON give an empty object, and a missing or non-string username is not a
  // string value; in both cases the placeholder is replaced with nothing.
  const auto name = json.object().value(QStringLiteral("username"));
  // The name is an argument of the text, never read as a format itself.
  QString text = platform::Strings::get("LiveViewLanguage6");
  text.replace(QStringLiteral("%@"), name.isString() ? name.toString() : QString());
  // The message is a null string in a set optional, not an absent one. The final false makes a
  // retry start from scratch, not from the token request.
  showTips(text, QString(), false);
}

void LivingRoomBaseVC::deviceReply(int type, std::span<const uint8_t> payload) {
  switch (type) {
    case devlink::CommandCodeGetBatteryReply:
      // An empty battery reply counts as low power, and a later one with content clears the flag.
      // It is set before the hook runs, and the tip follows the hook.
      isLowPower_ = payload.empty();
      receivedBatteryValue(payload);
      if (payload.empty()) {
        showTips(platform::Strings::get("LiveViewLanguage41"),
                 platform::Strings::get("LiveViewLanguage42"), false);
      }
      return;
    case devlink::CommandCodeGetPlaybackListReply:
      receivedPlaybackVideoList(payload);
      return;
    case devlink::CommandCodeStartPlaybackReply:
      // Just the length goes on to the hook; the bytes of this reply are not passed.
      recivedGetPlaybackVideoDataResponse(int(payload.size()));
      return;
    case devlink::CommandCodeStopPlaybackReply:
      recivedStopPlaybackVideoDataResponse(payload);
      return;
    case devlink::CommandCodeGetResolutionReply:
      receivedResolutionValue(payload);
      return;
    default:
      return;  // 8, 103, 135 and what the live view does not know
  }
}

void LivingRoomBaseVC::didUnlockedWithType(bool unlocked) { receivedUnlockResponse(unlocked); }

}  // namespace live
