/*
 * Turns the word in a cloud reply into text for the user: registerResponse tries its own table
 * first and falls back to serviceError, which hands back a word it does not know, so an unlisted
 * word reaches the caller just as the server sent it.
 */
#include "account/message_code.h"

#include <array>
#include <utility>

#include "platform/strings.h"

namespace account {

QString MessageCode::serviceError(const QString& word) {
  static const std::array<const char*, 8> codes{"10001", "10011", "10021", "10031",
                                                "10041", "10051", "10081", "80001"};
  for (const char* code : codes)
    if (word == QLatin1String(code)) return platform::Strings::get("ServerDataError");
  return word;
}

QString MessageCode::registerResponse(const QString& word) {
  static const std::array<std::pair<const char*, const char*>, 7> words{{
      {"user exist", "RegisterViewLanguage13"},
      {"email exist", "RegisterViewLanguage21"},
      {"Being used", "RegisterViewLanguage35"},
      {"send error", "RegisterViewLanguage36"},
      {"Exist code", "RegisterViewLanguage37"},
      {"phone exist", "RegisterViewLanguage38"},
      {"code error", "RegisterViewLanguage39"},
  }};
  // A null word gives a null text; an empty one matches neither table and comes back empty.
  if (word.isNull()) return {};
  for (const auto& [serverWord, key] : words)
    if (isCharacterEqual(word, QString::fromLatin1(serverWord))) return platform::Strings::get(key);
  return serviceError(word);
}

bool MessageCode::isCharacterEqual(const QString& value1, const QString& value2) {
  if (value1.isNull()) return false;
  return value1.toUpper() == value2.toUpper();
}

}  // namespace account
