#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace profile {

// The password change without its widgets: three steps on one field (the old password, which
// the cloud checks at once, the new one and its confirmation), their values, the keystroke
// rule and what the two replies do. The screen shows what it says.
class ModifyPasswordWizard {
 public:
  enum Step : int64_t { OldPassword = 0, NewPassword = 1, Confirmation = 2 };

  // What a tap on the step button asks of the screen.
  enum class Action {
    None,
    CheckOldPassword,  // send checkBody()
    Advanced,          // show the new step
    Change,            // send changeBody()
    Tip,               // show tipKey(); then, if followUp(), show the step again
  };

  // What a reply asks of the screen: a tip (none when empty), then either the step shown again
  // or the screen closed.
  struct Outcome {
    const char* tipKey = nullptr;
    bool showStep = false;
    bool close = false;
  };

  int64_t step() const { return step_; }
  // A step's value; none until the field was edited in that step.
  const std::optional<QString>& value(int64_t step) const { return values_[step]; }
  bool busy() const { return busy_; }
  // The button is off while a request is out, so one press sends one request.
  bool buttonEnabled() const { return !busy_; }

  // A keystroke replacing part of the field with `replacement`: a deletion, or exactly one
  // word character.
  static bool change(const QString& replacement);
  void endEditing(const QString& text);

  Action clickRightButton();
  // The tip and follow-up of the last Action::Tip.
  const char* tipKey() const { return tipKey_; }
  bool followUp() const { return followUp_; }

  QByteArray checkBody() const;
  QByteArray changeBody() const;
  // The request was not sent (no token): nothing is out.
  void requestDropped() { busy_ = false; }

  // `message` is the reply's "message", or nothing for a reply that is not "application/json"
  // or a failed exchange (`answered` false), which only end the wait.
  Outcome checkReplied(bool answered, const std::optional<QString>& message);
  Outcome changeReplied(bool answered, const std::optional<QString>& message);

 private:
  Action tip(const char* key, bool followUp);

  int64_t step_ = OldPassword;
  std::array<std::optional<QString>, 3> values_;
  bool busy_ = false;
  const char* tipKey_ = nullptr;
  bool followUp_ = false;
};

}  // namespace profile
