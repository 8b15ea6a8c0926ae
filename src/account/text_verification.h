#pragma once

#include <QString>
#include <cstdint>

namespace account {

// How the account rule judges an account text.
enum class AccountKind : uint64_t { Neither = 0, Email = 1, Phone = 2 };

// The input rules. Patterns match the whole text with ICU's regular expressions, whose "\w"
// takes letters and marks of any script, decimal digits and connector punctuation.
// A null text matches nothing.
class TextVerification {
 public:
  static bool isAvailableEmail(const QString& text);
  static bool isAvailablePhoneNumber(const QString& text);
  static AccountKind isAvailabeAccount(const QString& text);
  static bool isAvailabePassword(const QString& text);
  static bool isContainSpecialString(const QString& text);
  // Exactly one word character: what the sign-in screen's password field accepts per change.
  static bool isWordCharacter(const QString& text);
};

}  // namespace account
