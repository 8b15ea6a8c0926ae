/*
 * Decides what each press and each reply does to the password change, with no widgets or network.
 * A press either moves the step, asks for a tip or sets the busy flag and names a request;
 * checkReplied, changeReplied or requestDropped then has to clear the flag. Decisions read the
 * stored values, so endEditing must come before the press.
 */
#include "profile/modify_password_wizard.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "account/text_verification.h"

namespace profile {

bool ModifyPasswordWizard::change(const QString& replacement) {
  return replacement.isEmpty() || account::TextVerification::isWordCharacter(replacement);
}

void ModifyPasswordWizard::endEditing(const QString& text) { values_[step_] = text; }

// Keeps the pointer, not a copy, so `key` must stay valid; the callers pass string literals.
ModifyPasswordWizard::Action ModifyPasswordWizard::tip(const char* key, bool followUp) {
  tipKey_ = key;
  followUp_ = followUp;
  return Action::Tip;
}

ModifyPasswordWizard::Action ModifyPasswordWizard::clickRightButton() {
  // Holds even if a press arrives by a way that does not look at the button's state.
  if (busy_) return Action::None;
  switch (step_) {
    case OldPassword:
      if (!values_[OldPassword] || values_[OldPassword]->isEmpty())
        return tip("ModifyPWDViewLanguage4", false);
      busy_ = true;
      return Action::CheckOldPassword;
    case NewPassword:
      // A password the sign-in screen and the cloud refuse would lock the user out.
      if (!account::TextVerification::isAvailabePassword(values_[NewPassword].value_or(QString())))
        return tip("RegisterViewLanguage27", false);
      step_ = Confirmation;
      return Action::Advanced;
    case Confirmation:
      // Optionals are compared, so a confirmation never typed differs from a stored new password
      // and counts as a mismatch.
      if (values_[NewPassword] != values_[Confirmation]) {
        step_ = NewPassword;
        return tip("ModifyPWDViewLanguage10", true);
      }
      busy_ = true;
      return Action::Change;
  }
  return Action::None;
}

// The old password stands in both fields, so an accepted check asks for no different password.
QByteArray ModifyPasswordWizard::checkBody() const {
  const QString old = values_[OldPassword].value_or(QString());
  return QJsonDocument(QJsonObject{{"password", old}, {"oldpassword", old}})
      .toJson(QJsonDocument::Indented);
}

QByteArray ModifyPasswordWizard::changeBody() const {
  return QJsonDocument(QJsonObject{{"oldpassword", values_[OldPassword].value_or(QString())},
                                   {"password", values_[NewPassword].value_or(QString())}})
      .toJson(QJsonDocument::Indented);
}

ModifyPasswordWizard::Outcome ModifyPasswordWizard::checkReplied(
    bool answered, const std::optional<QString>& message) {
  busy_ = false;
  if (!answered) return {};
  if (message == QStringLiteral("success")) {
    // Set, not advanced: a second success must not skip the new password.
    step_ = NewPassword;
    return {nullptr, true, false};
  }
  // The step stays, so the old password can be corrected. A JSON reply without a message also ends
  // here, as an empty optional equals no string.
  return {"ModifyPWDViewLanguage6", false, false};
}

ModifyPasswordWizard::Outcome ModifyPasswordWizard::changeReplied(
    bool answered, const std::optional<QString>& message) {
  busy_ = false;
  if (!answered) return {};
  if (message == QStringLiteral("success")) return {"ModifyPWDViewLanguage12", false, true};
  if (message == QStringLiteral("oldpassword error")) {
    // The old password no longer holds: it has to be given again.
    step_ = OldPassword;
    return {"ModifyPWDViewLanguage6", true, false};
  }
  // The old password was not refused, so only the new one is asked for again.
  step_ = NewPassword;
  return {"ModifyPWDViewLanguage11", true, false};
}

}  // namespace profile
