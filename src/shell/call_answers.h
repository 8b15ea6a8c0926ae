#pragma once

#include <QUuid>
#include <QVariantMap>

namespace shell {

// Where the call managers send a call's outcome: straight to the call handling that opens the
// live view, on main, with the call's push (its "uid" names the device).
class CallAnswers {
 public:
  virtual ~CallAnswers() = default;
  // Answered on the system call screen; the live view ends `callUuid` when the user hangs up.
  virtual void incomingAnswered(const QVariantMap& /*payload*/, const QUuid& /*callUuid*/) {}
  // Answered or declined in the in-app call view.
  virtual void incomingAnswered_custom(const QVariantMap& /*payload*/) {}
  virtual void incomingUnanswered_custom() {}
  // A push while a live view is in front and the app active: the call view rings over it.
  virtual void receiveCallPushDuringLive(const QVariantMap& /*payload*/) {}
};

}  // namespace shell
