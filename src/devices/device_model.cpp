#include "device_model.h"

#include <functional>

#include "platform/dlog.h"
#include "platform/loggable.h"

namespace devices {

bool isDeviceUid(const QString& uid) {
  if (uid.isEmpty()) return false;
  for (const QChar c : uid)
    if (c.unicode() > 0x7f || !c.isLetterOrNumber()) return false;
  return true;
}

namespace {

struct Field {
  const char* name;
  std::function<QVariant(const DeviceModel&)> get;
  std::function<void(DeviceModel&, const QVariant&)> set;
};

template <class T>
Field field(const char* name, T DeviceModel::*member) {
  return {name,
          [member](const DeviceModel& m) -> QVariant {
            if constexpr (std::is_same_v<T, QString>) {
              return (m.*member).isNull() ? QVariant() : QVariant(m.*member);
            } else if constexpr (std::is_same_v<T, QUuid>) {
              return (m.*member).isNull() ? QVariant() : QVariant(m.*member);
            } else if constexpr (std::is_same_v<T, bool>) {
              return QVariant(m.*member);
            } else {
              return QVariant(static_cast<qlonglong>(m.*member));
            }
          },
          [member](DeviceModel& m, const QVariant& v) {
            if constexpr (std::is_same_v<T, QString>) {
              m.*member = v.toString();
            } else if constexpr (std::is_same_v<T, QUuid>) {
              m.*member = v.toUuid();
            } else if constexpr (std::is_same_v<T, bool>) {
              m.*member = v.toBool();
            } else {
              m.*member = static_cast<T>(v.toLongLong());
            }
          }};
}

// The fields in declaration order.
const std::vector<Field>& fields() {
  static const std::vector<Field> all{
      field("device", &DeviceModel::device),
      field("img", &DeviceModel::img),
      field("name", &DeviceModel::name),
      field("uuid", &DeviceModel::uuid),
      field("deviceAccessToken", &DeviceModel::deviceAccessToken),
      field("wifiName", &DeviceModel::wifiName),
      field("device_id", &DeviceModel::device_id),
      field("is_Push", &DeviceModel::is_Push),
      field("offlinePush", &DeviceModel::offlinePush),
      field("isShare", &DeviceModel::isShare),
      field("isLock", &DeviceModel::isLock),
      field("synchro", &DeviceModel::synchro),
      field("time_zone", &DeviceModel::time_zone),
      field("city", &DeviceModel::city),
      field("timeZoneString", &DeviceModel::timeZoneString),
      field("isSee_videos", &DeviceModel::isSee_videos),
      field("isReplay_theater", &DeviceModel::isReplay_theater),
      field("isVideo_intercom", &DeviceModel::isVideo_intercom),
      field("isAlarm_push", &DeviceModel::isAlarm_push),
      field("isLocal", &DeviceModel::isLocal),
      field("desIp", &DeviceModel::desIp),
      field("isCall", &DeviceModel::isCall),
      field("callKitUUID", &DeviceModel::callKitUUID),
  };
  return all;
}

}  // namespace

QVariantMap DeviceModel::getDictionaryFromSelf() const {
  QVariantMap dictionary;
  for (const auto& f : fields()) {
    const QVariant value = f.get(*this);
    DLOG("%s = %s (%s)", f.name,
         qPrintable(platform::loggableValue(QString::fromLatin1(f.name), value.toString())),
         value.isValid() ? value.typeName() : "nil");
    if (value.isValid()) dictionary.insert(QLatin1String(f.name), value);
  }
  return dictionary;
}

std::shared_ptr<DeviceModel> DeviceModel::initWithDictionary(const QVariantMap& dictionary) {
  auto model = std::make_shared<DeviceModel>();
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    const auto& all = fields();
    auto f = std::find_if(all.begin(), all.end(),
                          [&](const Field& x) { return it.key() == QLatin1String(x.name); });
    if (f == all.end()) {
      DLOG("key %s = %s", qPrintable(it.key()),
           qPrintable(platform::loggableValue(it.key(), it.value().toString())));
      continue;
    }
    f->set(*model, it.value());
  }
  return model;
}

QString DeviceModel::description() const {
  return QStringLiteral("img:%1\n, name:%2\n, uuid:%3\ndeviceAccessToken:%4\n")
      .arg(img, name, uuid, platform::loggableValue(u"deviceAccessToken", deviceAccessToken));
}

}  // namespace devices
