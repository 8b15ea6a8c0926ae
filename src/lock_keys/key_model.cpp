/*
 * Builds the record that a key user's row shows. make looks for a stored name in KeyNames and
 * otherwise composes one from the kind text, which the callers get from one of the three kind
 * functions, depending on how they learned of the user. All wording comes from the string table
 * through word.
 */
#include "key_model.h"

#include <QStringList>

#include "lock_keys/key_names.h"
#include "platform/strings.h"

namespace lock_keys {
namespace {

QString word(const char* key) { return platform::Strings::get(key); }

// Decimal for display: user 26 shows as "0026", while description and the storage key use
// hexadecimal, "001a".
QString fourDigits(uint16_t id) { return QStringLiteral("%1").arg(id, 4, 10, QChar('0')); }

}  // namespace

QString KeyModel::description() const {
  // One pass: a "%1" in a name is not a place for the next argument.
  return QStringLiteral("userName = %1\nkeyType = %2\nuserID = %3\n")
      .arg(userName, keyType, QStringLiteral("%1").arg(userID, 4, 16, QChar('0')));
}

// Bits add up: 0x03 gives two words with a comma between them. Other bits add nothing, and 0 gives
// an empty text, for which make leaves out the dash.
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

KeyModel KeyModel::make(const QString& lockUid, uint16_t userID, const QString& kindText,
                        uint64_t keyPwd) {
  KeyModel model;
  model.userName = KeyNames::name(lockUid, userID)
                       .value_or(kindText + word("KeyManagerViewLanguage14") + fourDigits(userID));
  model.keyType = kindText.isEmpty()
                      ? word("KeyManagerViewLanguage15") + fourDigits(userID)
                      : word("KeyManagerViewLanguage15") + fourDigits(userID) + '-' + kindText;
  model.userID = userID;
  model.keyPwd = keyPwd;
  return model;
}

}  // namespace lock_keys
