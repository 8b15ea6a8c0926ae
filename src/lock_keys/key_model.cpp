#include "key_model.h"

#include <QStringList>

#include "platform/strings.h"
#include "platform/user_defaults.h"

namespace lock_keys {
namespace {

QString word(const char* key) { return platform::Strings::get(key); }

QString fourDigits(uint16_t id) { return QStringLiteral("%1").arg(id, 4, 10, QChar('0')); }

}  // namespace

QString KeyModel::description() const {
  return QStringLiteral("userName = %1\nkeyType = %2\nuserID = %3\n")
      .arg(userName, keyType)
      .arg(userID, 4, 16, QChar('0'));
}

QString KeyModel::kindTextForKeyType(uint8_t keyType) {
  QStringList words;
  if (keyType & 0x01) words << word("KeyManagerViewLanguage10");
  if (keyType & 0x02) words << word("KeyManagerViewLanguage11");
  if (keyType & 0x80) words << word("KeyManagerViewLanguage13");
  return words.join(',');
}

QString KeyModel::passwordKindText() { return word("KeyManagerViewLanguage11"); }

QString KeyModel::kindTextForUserType(int64_t doorLockUserType) {
  switch (doorLockUserType) {
    case 0:
      return word("KeyManagerViewLanguage10");
    case 1:
      return word("KeyManagerViewLanguage11");
    case 2:
      return word("KeyManagerViewLanguage12");
    case 4:
      return word("KeyManagerViewLanguage15");
    default:
      return QString();
  }
}

QString KeyModel::storedNameKey(uint16_t userID) {
  return QStringLiteral("username%1").arg(userID, 4, 16, QChar('0'));
}

void KeyModel::storeName(uint16_t userID, const QString& name) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(storedNameKey(userID), name);
  defaults.synchronize();
}

KeyModel KeyModel::make(uint16_t userID, const QString& kindText, uint64_t keyPwd) {
  KeyModel model;
  const auto& defaults = platform::UserDefaults::standard();
  const QString key = storedNameKey(userID);
  model.userName = defaults.contains(key)
                       ? defaults.string(key)
                       : kindText + word("KeyManagerViewLanguage14") + fourDigits(userID);
  model.keyType = kindText.isEmpty()
                      ? word("KeyManagerViewLanguage15") + fourDigits(userID)
                      : word("KeyManagerViewLanguage15") + fourDigits(userID) + '-' + kindText;
  model.userID = userID;
  model.keyPwd = keyPwd;
  return model;
}

}  // namespace lock_keys
