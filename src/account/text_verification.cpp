/*
 * Judges account, password and single-character input by matching the whole text against ICU
 * patterns. The public rules reach their patterns through functions that compile them on first use
 * and keep them for the life of the process. A pattern that fails to compile is logged and then
 * matches nothing.
 */
#include "account/text_verification.h"

#include <unicode/regex.h>

#include <memory>

#include "platform/dlog.h"

namespace account {
namespace {

// A compiled pattern may be shared by threads; each match makes its own matcher.
class WholeTextPattern {
 public:
  explicit WholeTextPattern(const char16_t* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, status));
    if (U_FAILURE(status)) {
      DLOG("bad input-rule pattern: %s", u_errorName(status));
      pattern_.reset();
    }
  }

  bool matches(const QString& text) const {
    if (text.isNull() || !pattern_) return false;
    // ICU takes the length in UTF-16 units, which is what size() gives. The matcher refers to
    // `subject` without copying it, so `subject` has to outlive it.
    const icu::UnicodeString subject(reinterpret_cast<const char16_t*>(text.utf16()),
                                     static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(subject, status));
    if (U_FAILURE(status)) return false;
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
  }

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

const WholeTextPattern& emailPattern() {
  static const WholeTextPattern p(u"[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
  return p;
}

const WholeTextPattern& phonePattern() {
  static const WholeTextPattern p(u"[0-9]{6,20}");
  return p;
}

const WholeTextPattern& passwordPattern() {
  static const WholeTextPattern p(u"\\w{8,16}");
  return p;
}

const WholeTextPattern& wordCharacterPattern() {
  static const WholeTextPattern p(u"\\w");
  return p;
}

}  // namespace

bool TextVerification::isAvailableEmail(const QString& text) {
  return emailPattern().matches(text);
}

bool TextVerification::isAvailablePhoneNumber(const QString& text) {
  return phonePattern().matches(text);
}

AccountKind TextVerification::isAvailabeAccount(const QString& text) {
  if (isAvailablePhoneNumber(text)) return AccountKind::Phone;
  if (isAvailableEmail(text)) return AccountKind::Email;
  return AccountKind::Neither;
}

bool TextVerification::isAvailabePassword(const QString& text) {
  return !text.isEmpty() && passwordPattern().matches(text);
}

bool TextVerification::isContainSpecialString(const QString& text) {
  // Comes before the isEmpty() test, which is also true for a null text and would return false.
  if (text.isNull()) return true;
  if (text.isEmpty()) return false;
  return !isWordCharacter(text);
}

bool TextVerification::isWordCharacter(const QString& text) {
  return wordCharacterPattern().matches(text);
}

}  // namespace account
