/*
 * Keeps the device records in a vector, for their order, and in a hash by uid, for quick lookup.
 * Each change brings both up to date before devicesChanged is emitted, so a slot never sees them
 * disagree. A record with a null uid lives in the vector only: lookups miss it, and it leaves only
 * when the whole list is emptied or replaced.
 */
#include "global_device_models_manager.h"

#include "account/my_http_manneger.h"

namespace devices {

GlobalDeviceModelsManager& GlobalDeviceModelsManager::shareManager() {
  static GlobalDeviceModelsManager* manager = [] {
    // The object is never deleted, so the pointer held by the callback stays valid. The callback
    // uses m because calling shareManager() during this initialization would re-enter it.
    auto* m = new GlobalDeviceModelsManager;
    // The add-device request sends the kind chosen in onboarding.
    account::MyHttpManneger::shareManneger().setSelectedDeviceTypeSource(
        [m] { return m->selectedDeviceType(); });
    return m;
  }();
  return *manager;
}

std::vector<DeviceModelPtr>::const_iterator GlobalDeviceModelsManager::find(
    const QString& uid) const {
  if (uid.isNull()) return deviceModels_.end();
  return std::find_if(deviceModels_.begin(), deviceModels_.end(),
                      [&](const DeviceModelPtr& m) { return m->uuid == uid; });
}

void GlobalDeviceModelsManager::addDeviceModel(const DeviceModelPtr& model) {
  if (!model || isExistWithUid(model->uuid)) return;
  deviceModels_.push_back(model);
  if (!model->uuid.isNull()) byUid_.insert(model->uuid, model);
  emit devicesChanged();
}

DeviceModelPtr GlobalDeviceModelsManager::getDeviceModelWithUID(const QString& uid) const {
  return uid.isNull() ? nullptr : byUid_.value(uid);
}

void GlobalDeviceModelsManager::deleteDeviceModelWithUid(const QString& uid) {
  auto it = find(uid);
  if (it == deviceModels_.end()) return;
  deviceModels_.erase(it);
  byUid_.remove(uid);
  emit devicesChanged();
}

void GlobalDeviceModelsManager::updateDeviceModel(const DeviceModelPtr& model) {
  if (!model) return;
  auto it = find(model->uuid);
  if (it == deviceModels_.end()) return;
  deviceModels_.erase(it);
  // With A, B, C registered, updating B leaves A, C, B.
  deviceModels_.push_back(model);
  byUid_.insert(model->uuid, model);
  emit devicesChanged();
}

void GlobalDeviceModelsManager::deleteAllDeviceModel() {
  if (deviceModels_.empty()) return;
  deviceModels_.clear();
  byUid_.clear();
  emit devicesChanged();
}

// `models` must not be the reference returned by deviceModels(), which is emptied before the loop
// reads it.
void GlobalDeviceModelsManager::replaceAllDeviceModels(const std::vector<DeviceModelPtr>& models) {
  deviceModels_.clear();
  byUid_.clear();
  deviceModels_.reserve(models.size());
  byUid_.reserve(qsizetype(models.size()));
  for (const auto& model : models) {
    // The hash fills up during the loop, so this check catches duplicates within `models` itself.
    if (!model || isExistWithUid(model->uuid)) continue;
    deviceModels_.push_back(model);
    if (!model->uuid.isNull()) byUid_.insert(model->uuid, model);
  }
  emit devicesChanged();
}

bool GlobalDeviceModelsManager::isExistWithUid(const QString& uid) const {
  return !uid.isNull() && byUid_.contains(uid);
}

QString GlobalDeviceModelsManager::selectedDeviceTypeName() const {
  // The name is copied under the lock because a QString, unlike the atomic type number, cannot be
  // read while another thread assigns it.
  std::lock_guard lock(nameMutex_);
  return selectedDeviceTypeName_;
}

void GlobalDeviceModelsManager::setSelectedDeviceTypeName(const QString& name) {
  std::lock_guard lock(nameMutex_);
  selectedDeviceTypeName_ = name;
}

}  // namespace devices
