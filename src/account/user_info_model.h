#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>

namespace account {

// The signed-in user's account as the cloud reports it. Texts are null until a reply sets them.
class UserInfoModel {
 public:
  int64_t user_id = 0;
  QString username;
  QString realm;
  QString email;
  QString phone;

  // Writes one element of the user reply: a missing key clears its field, a member of the wrong
  // type is skipped.
  void setValuesWithDictionary(const QJsonObject& row);

  QString description() const;
};

}  // namespace account
