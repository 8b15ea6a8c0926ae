#pragma once

#include <QString>

#include "account/text_verification.h"

namespace account {

// The registration form, filled row by row as editing ends. A null text is a row left empty.
class RegisterModel {
 public:
  QString username;
  QString password;
  QString realm;
  QString email;
  QString phone;
  QString code;
  AccountKind accountType = AccountKind::Neither;

  // The registration key that comes with the build ("apikey" in the config overrides it).
  QString apikey() const;
};

}  // namespace account
