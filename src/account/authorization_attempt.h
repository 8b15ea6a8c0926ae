#pragma once

#include <QString>

namespace account {

// The one third-party authorisation of a provider that may be answered. Each request goes out
// with a fresh random state; only an answer that carries it, while that attempt still waits, is
// taken, and only once. A link crafted elsewhere, replayed or arriving when no sign-in was asked
// for would otherwise sign the user in to someone else's account. Main thread.
class AuthorizationAttempt {
 public:
  // Starts a new attempt, replacing a waiting one, and returns its state.
  QString begin();
  // True for the waiting attempt's state, which ends the attempt.
  bool take(const QString& state);
  // Ends the waiting attempt: its request never left.
  void end() { state_.clear(); }
  bool waiting() const { return !state_.isEmpty(); }

 private:
  QString state_;
};

}  // namespace account
