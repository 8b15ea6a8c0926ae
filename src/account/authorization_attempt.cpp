/*
 * Issues the state of one sign-in attempt and uses it up when the matching answer comes.
 */
#include "account/authorization_attempt.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <array>

namespace account {

QString AuthorizationAttempt::begin() {
  // Four 32-bit words make 16 bytes, written as 32 hex digits, which need no escaping in a URL.
  std::array<quint32, 4> bits{};
  QRandomGenerator::system()->fillRange(bits.data(), bits.size());
  state_ = QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(bits.data()), sizeof bits).toHex());
  return state_;
}

bool AuthorizationAttempt::take(const QString& state) {
  // waiting() is asked first because state_ is empty between attempts, and an answer without a
  // state would otherwise equal it.
  if (!waiting() || state != state_) return false;
  state_.clear();
  return true;
}

}  // namespace account
