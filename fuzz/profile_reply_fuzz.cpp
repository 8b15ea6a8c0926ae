// The cloud's answers to the e-mail and password changes and to the push-token withdrawals are
// read as a status object; whatever they hold, the password steps stay within their three.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "account/cloud_reply.h"
#include "profile/modify_password_wizard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto message = account::CloudStatusReply::message(bytes);
  profile::ModifyPasswordWizard wizard;
  wizard.endEditing(QStringLiteral("oldpass1"));
  wizard.clickRightButton();
  wizard.checkReplied(true, message);
  wizard.endEditing(QStringLiteral("newpass12"));
  wizard.clickRightButton();
  wizard.endEditing(QStringLiteral("newpass12"));
  wizard.clickRightButton();
  wizard.changeReplied(true, message);
  if (wizard.step() < 0 || wizard.step() > 2) __builtin_trap();
  return 0;
}
