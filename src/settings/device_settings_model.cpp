/*
 * Converts a device's settings texts to and from a dictionary and keeps that dictionary in the
 * user defaults, keyed by uid. One table of names and member pointers drives both directions, so
 * reading and writing cannot disagree on a key. The overloads without a store pass the standard
 * defaults to the ones that do the work.
 */
#include "settings/device_settings_model.h"

#include <QJsonValue>

#include "platform/dlog.h"
#include "platform/user_defaults.h"

namespace settings {

namespace {

struct Property {
  const char* name;
  QString DeviceSettingsModel::*member;
};

// The names are also the keys in stored records: renaming one here would leave values saved
// earlier unread. A new text needs a member and a row here.
constexpr Property kProperties[] = {
    {"uuid", &DeviceSettingsModel::uuid},
    {"recSettings", &DeviceSettingsModel::recSettings},
    {"firmwareVersion", &DeviceSettingsModel::firmwareVersion},
    {"timezone", &DeviceSettingsModel::timezone},
};

}  // namespace

DeviceSettingsModel::DeviceSettingsModel(const QVariantMap& dictionary) {
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
    bool known = false;
    for (const auto& p : kProperties) {
      if (it.key() != QLatin1String(p.name)) continue;
      this->*p.member = it.value().toString();
      known = true;
    }
    // An unknown key is logged and dropped; the remaining entries are still read.
    if (!known) DLOG("undefined key %s", qUtf8Printable(it.key()));
  }
}

QVariantMap DeviceSettingsModel::getDictionaryFromSelf() const {
  QVariantMap out;
  for (const auto& p : kProperties) {
    const QString& value = this->*p.member;
    // Tests for null, not empty: a text that was never set gets no entry, while one set to "" is
    // written out.
    if (value.isNull()) continue;
    DLOG("%s = %s", p.name, qUtf8Printable(value));
    out.insert(QString::fromLatin1(p.name), value);
  }
  return out;
}

void DeviceSettingsModel::saveModelToUserdefault(const DeviceSettingsModel& model) {
  saveModelToUserdefault(model, platform::UserDefaults::standard());
}

DeviceSettingsModel DeviceSettingsModel::modelFromUserdefault(const QString& uid) {
  return modelFromUserdefault(uid, platform::UserDefaults::standard());
}

void DeviceSettingsModel::saveModelToUserdefault(const DeviceSettingsModel& model,
                                                 platform::UserDefaults& defaults) {
  // The uid is the key; a record without one has no place in the store.
  if (model.uuid.isEmpty()) {
    DLOG("settings record without uuid not saved");
    return;
  }
  defaults.setDictionary(model.uuid, model.getDictionaryFromSelf());
  defaults.synchronize();
}

DeviceSettingsModel DeviceSettingsModel::modelFromUserdefault(const QString& uid,
                                                              platform::UserDefaults& defaults) {
  const QJsonValue stored = defaults.value(uid);
  // The store's keys are shared with the rest of the app: anything but a dictionary is not ours.
  if (!stored.isUndefined() && !stored.isNull() && !stored.isObject())
    DLOG("settings record under %s is not a dictionary", qUtf8Printable(uid));
  // A missing or foreign value gives a model with no texts, not an error.
  DeviceSettingsModel model(stored.isObject() ? stored.toObject().toVariantMap() : QVariantMap());
  // The requested uid replaces any stored one, so even an empty result can be filled in and saved
  // under the same key.
  model.uuid = uid;
  return model;
}

}  // namespace settings
