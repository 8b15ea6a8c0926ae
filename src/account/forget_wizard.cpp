/*
 * Runs the password reset as a small state machine on `step_`, `values_` and `busy_`. `change` and
 * `endEditing` store the current step's text, `buttonEnabled` judges it, and `clickDone` moves on
 * or sets `busy_` and asks for a request. Each request must be answered through `codeReplied` or
 * `resetReplied`, or the button stays disabled.
 */
#include "account/forget_wizard.h"

#include "account/text_verification.h"

namespace account {
namespace {

// Both ends count: 8 and 16 characters pass, 7 and 17 do not.
bool passwordLength(const QString& text) { return text.size() >= 8 && text.size() <= 16; }

}  // namespace

const QString& ForgetWizard::value(int64_t step) const {
  return values_.at(static_cast<size_t>(step));
}

bool ForgetWizard::buttonEnabled() const {
  if (busy_) return false;
  const QString& text = values_[static_cast<size_t>(step_)];
  switch (step_) {
    case Account:
      return TextVerification::isAvailabeAccount(text) != AccountKind::Neither;
    case Code:
      return text.size() == 6;
    default:
      return passwordLength(text);
  }
}

bool ForgetWizard::accountUnusable() const {
  return TextVerification::isAvailabeAccount(email()) == AccountKind::Neither;
}

bool ForgetWizard::change(const QString& current, int start, int length,
                          const QString& replacement) {
  const bool password = step_ == NewPassword || step_ == ConfirmPassword;
  if (password && !replacement.isEmpty() && !TextVerification::isWordCharacter(replacement))
    return false;
  // Edits a copy of the field's text: "abcd" with start 1, length 2 and "x" is stored as "axd".
  values_[static_cast<size_t>(step_)] = QString(current).replace(start, length, replacement);
  return true;
}

void ForgetWizard::endEditing(const QString& text) { values_[static_cast<size_t>(step_)] = text; }

ForgetWizard::Action ForgetWizard::clickDone() {
  if (!buttonEnabled()) return Action::None;
  switch (step_) {
    case Account:
      busy_ = true;
      return Action::SendCode;
    case Code:
    case NewPassword:
      ++step_;
      return Action::Advanced;
    default:
      // Both passwords are kept on a mismatch; just the step goes back.
      if (newPwd() != confirmPwd()) {
        step_ = NewPassword;
        return Action::PasswordsDiffer;
      }
      busy_ = true;
      return Action::ResetPassword;
  }
}

ForgetWizard::Outcome ForgetWizard::codeReplied(const std::optional<QString>& message) {
  busy_ = false;
  if (!message) return {};
  if (*message != QLatin1String("success")) return {{}, *message};
  if (step_ == Account) step_ = Code;
  return {QStringLiteral("RegisterViewLanguage34"), {}};
}

ForgetWizard::Outcome ForgetWizard::resetReplied(const std::optional<QString>& message) {
  busy_ = false;
  // A missing message equals neither text, so it falls through to the empty outcome and the step
  // stays.
  if (message == QLatin1String("code error")) {
    step_ = Code;
    return {QStringLiteral("ForgetViewLanguage15"), {}};
  }
  if (message == QLatin1String("success"))
    return {QStringLiteral("ForgetViewLanguage16"), {}, true};
  return {};
}

}  // namespace account
