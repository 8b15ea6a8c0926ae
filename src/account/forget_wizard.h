#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace account {

// The forgotten-password wizard without its widgets: the four steps on one row, their values,
// the keystroke rules and what the two replies do. The screen shows what it says.
class ForgetWizard {
 public:
  enum Step : int64_t { Account = 0, Code = 1, NewPassword = 2, ConfirmPassword = 3 };

  // What a tap on the button asks of the screen.
  enum class Action { None, SendCode, ResetPassword, PasswordsDiffer, Advanced };

  // What a reply asks of the screen: a tip (none when empty) and whether the screen closes
  // once the tip hides.
  struct Outcome {
    QString tipKey;   // a string-table key
    QString tipText;  // the cloud's own word, shown as it stands
    bool close = false;
  };

  int64_t step() const { return step_; }
  const QString& value(int64_t step) const;
  const QString& email() const { return values_[Account]; }
  const QString& verificationCode() const { return values_[Code]; }
  const QString& newPwd() const { return values_[NewPassword]; }
  const QString& confirmPwd() const { return values_[ConfirmPassword]; }
  bool busy() const { return busy_; }
  // Whether the step's text may go on; never while a request is out.
  bool buttonEnabled() const;
  // An account that is neither an e-mail address nor a phone number, shown red.
  bool accountUnusable() const;

  // A keystroke that replaces `length` characters at `start` of `current` with `replacement`.
  // False refuses it: the password steps take one word character per change, or a deletion.
  bool change(const QString& current, int start, int length, const QString& replacement);
  void endEditing(const QString& text);
  Action clickDone();

  // `message` is the reply's "message"; nothing for a failed exchange or a reply that is not
  // "application/json", which only end the wait.
  Outcome codeReplied(const std::optional<QString>& message);
  Outcome resetReplied(const std::optional<QString>& message);

 private:
  int64_t step_ = Account;
  std::array<QString, 4> values_;
  bool busy_ = false;
};

}  // namespace account
