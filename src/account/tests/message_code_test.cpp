/*
 * Checks how a word or code in a server's reply becomes the text shown: known ones give a
 * localized string, others come back unchanged, and null stays null.
 */
#include "account/message_code.h"

#include <gtest/gtest.h>

#include "platform/strings.h"

namespace account {
namespace {

TEST(MessageCode, ServerWordsAndCodes) {
  struct Case {
    const char* word;
    QString shown;
  };
  const QString serverError = platform::Strings::get("ServerDataError");
  // A known word matches in any case but only as a whole, so "user exists" passes through. Of the
  // codes, 10001 gives the general server error while its neighbour 10002 does not.
  const Case cases[] = {
      {"user exist", platform::Strings::get("RegisterViewLanguage13")},
      {"USER EXIST", platform::Strings::get("RegisterViewLanguage13")},
      {"User Exist", platform::Strings::get("RegisterViewLanguage13")},
      {"user exists", "user exists"},
      {"email exist", platform::Strings::get("RegisterViewLanguage21")},
      {"being used", platform::Strings::get("RegisterViewLanguage35")},
      {"send error", platform::Strings::get("RegisterViewLanguage36")},
      {"exist code", platform::Strings::get("RegisterViewLanguage37")},
      {"phone exist", platform::Strings::get("RegisterViewLanguage38")},
      {"Code Error", platform::Strings::get("RegisterViewLanguage39")},
      {"10001", serverError},
      {"80001", serverError},
      {"10081", serverError},
      {"10002", "10002"},
      {"something new", "something new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(MessageCode::registerResponse(QString::fromUtf8(c.word)), c.shown);
  }
  EXPECT_TRUE(MessageCode::registerResponse(QString()).isNull());
  // If the lookup returned the key itself, the comparisons above could pass without any real text.
  EXPECT_NE(platform::Strings::get("RegisterViewLanguage13"), "RegisterViewLanguage13");
  // Null and empty do not count as equal here, unlike with QString's own comparison.
  EXPECT_FALSE(MessageCode::isCharacterEqual(QString(), ""));
}

}  // namespace
}  // namespace account
