// The cloud's device lists, lock replies and friend rows come from a peer; reading them into
// records must hold for any bytes.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

#include "devices/cloud_device_rows.h"
#include "devices/fri_info_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (auto own = devices::ownDevicesFromList(bytes)) {
    for (const auto& model : *own) (void)model->getDictionaryFromSelf();
  }
  (void)devices::sharedDevicesFromList(bytes);
  for (const QJsonValue& row : QJsonDocument::fromJson(bytes).array())
    (void)devices::FriInfoModel::initWithDictionary(row.toObject());
  return 0;
}
