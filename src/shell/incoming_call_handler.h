#pragma once

#include <QVariantMap>
#include <optional>

// Where a doorbell call rings. The call managers fill these in; until then a call is only
// logged.
class IncomingCallHandler {
 public:
  virtual ~IncomingCallHandler() = default;
  // `payload` is the VoIP push.
  virtual void handleIncomingCall(const QVariantMap& payload);
};

// The in-app call manager, which also keeps the call it rings for its local notifications.
class InAppCallHandler : public IncomingCallHandler {
 public:
  // The call ringing now, if any.
  virtual std::optional<QVariantMap> callDic() const { return std::nullopt; }
  virtual void setCallDic(std::optional<QVariantMap> /*call*/) {}
  // Ends a ringing in-app call.
  virtual void clickEndCallButton() {}
  // A push while a live view is in front and the app active: rung over the live view once it
  // stands upright.
  virtual void handleIncomingCallDuringLive(const QVariantMap& /*payload*/) {}
};
