/*
 * Checks the input rules for single characters, passwords and account texts with tables of inputs
 * and expected answers. Each loop turns the table's text into a QString and puts it into a
 * SCOPED_TRACE, so a failure names its row. The null QString is checked after each loop, since a
 * table text can only be empty, never null.
 */
#include "account/text_verification.h"

#include <gtest/gtest.h>

namespace account {
namespace {

TEST(TextVerification, WordCharacterIsIcus) {
  struct Case {
    const char16_t* text;
    bool word;
  };
  const Case cases[] = {
      {u"a", true},      {u"Z", true},      {u"7", true},
      {u"中", true},     {u"é", true},      {u"\u0301", true},  // combining acute accent
      {u"_", true},      {u"\u203F", true}, {u"\uFF3F", true},  // connector punctuation
      {u"\u0663", true},  // Arabic-Indic three: a decimal digit
      {u"²", false},      // a digit, but not a decimal one
      {u"-", false},     {u" ", false},     {u".", false},
      {u"@", false},     {u"ab", false},    {u"", false},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(TextVerification::isWordCharacter(text), c.word);
    // "ab" expects true here although both letters are word characters: the rule takes one
    // character at a time, and everything non-empty that is not exactly one word character counts
    // as special.
    EXPECT_EQ(TextVerification::isContainSpecialString(text), !text.isEmpty() && !c.word);
  }
  EXPECT_FALSE(TextVerification::isWordCharacter(QString()));
  // Null and empty part ways: null is special, while the empty text in the table is not.
  EXPECT_TRUE(TextVerification::isContainSpecialString(QString()));
}

TEST(TextVerification, PasswordRule) {
  struct Case {
    const char16_t* text;
    bool ok;
  };
  // Length is counted in code points, so four "e" with a combining accent make eight and pass.
  // "abcdefg²" also has eight and fails on its last character alone.
  const Case cases[] = {
      {u"abcdefgh", true},
      {u"abc_efgh", true},
      {u"中文密码中文密码", true},              // eight Chinese characters
      {u"e\u0301e\u0301e\u0301e\u0301", true},  // letters with combining marks
      {u"ab\u203Fcd\uFF3Fef", true},
      {u"1234567890123456", true},
      {u"12345678901234567", false},  // 17
      {u"abcdefg", false},            // 7
      {u"abcd.fgh", false},
      {u"abcd-fgh", false},
      {u"abcd fgh", false},
      {u"abcdefg²", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(TextVerification::isAvailabePassword(text), c.ok);
  }
  EXPECT_FALSE(TextVerification::isAvailabePassword(QString()));
}

TEST(TextVerification, AccountKinds) {
  struct Case {
    const char* text;
    AccountKind kind;
  };
  const Case cases[] = {
      {"12345", AccountKind::Neither},
      {"123456", AccountKind::Phone},
      {"12345678901234567890", AccountKind::Phone},
      {"123456789012345678901", AccountKind::Neither},
      {"+8613800000000", AccountKind::Neither},
      {"138 0000 0000", AccountKind::Neither},
      {"138-0000-0000", AccountKind::Neither},
      {"123456@mail.com", AccountKind::Email},
      {"first.last+tag@mail.example.org", AccountKind::Email},
      {"a_b%c@x.io", AccountKind::Email},
      {"a@x.museum", AccountKind::Neither},  // five letters at the end
      {"a@x.c0m", AccountKind::Neither},
      {"a@x.c", AccountKind::Neither},
      {"a@@x.com", AccountKind::Neither},
      {"a b@x.com", AccountKind::Neither},
      {"", AccountKind::Neither},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextVerification::isAvailabeAccount(QString::fromUtf8(c.text)), c.kind);
  }
  EXPECT_EQ(TextVerification::isAvailabeAccount(QString()), AccountKind::Neither);
  // The address classes list ASCII letters only, so Chinese that a password may hold is refused
  // before the "@".
  EXPECT_FALSE(TextVerification::isAvailableEmail(QString::fromUtf8("用户@mail.com")));
  // Six digits, so the length is right; the phone rule takes only 0 to 9.
  EXPECT_FALSE(TextVerification::isAvailablePhoneNumber(QString::fromUtf16(u"١٢٣٤٥٦")));
}

}  // namespace
}  // namespace account
