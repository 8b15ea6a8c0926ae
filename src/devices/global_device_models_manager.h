#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "device_model.h"

namespace devices {

// The process-wide registry of device records, unique by uid (exact text). Only the device list
// adds, removes or empties it; everyone else looks records up by uid, and who shows what a record
// names hears of each change. The list of records is owned by the main thread; the chosen
// onboarding type may be read from any thread.
class GlobalDeviceModelsManager : public QObject {
  Q_OBJECT

 public:
  static GlobalDeviceModelsManager& shareManager();

  // Keeps the record already registered under the same uid.
  void addDeviceModel(const DeviceModelPtr& model);
  DeviceModelPtr getDeviceModelWithUID(const QString& uid) const;
  void deleteDeviceModelWithUid(const QString& uid);
  // Replaces the registered record of the same uid and moves it to the end; unknown uids are
  // not added.
  void updateDeviceModel(const DeviceModelPtr& model);
  void deleteAllDeviceModel();
  // The registry holds `models` instead, the first record of each uid; one change.
  void replaceAllDeviceModels(const std::vector<DeviceModelPtr>& models);
  bool isExistWithUid(const QString& uid) const;
  const std::vector<DeviceModelPtr>& deviceModels() const { return deviceModels_; }

  uint64_t selectedDeviceType() const { return selectedDeviceType_; }
  void setSelectedDeviceType(uint64_t type) { selectedDeviceType_ = type; }
  QString selectedDeviceTypeName() const;
  void setSelectedDeviceTypeName(const QString& name);
  int64_t deviceCount = 0;

  GlobalDeviceModelsManager() = default;

 signals:
  // Records were added, removed or replaced.
  void devicesChanged();

 private:
  std::vector<DeviceModelPtr>::const_iterator find(const QString& uid) const;

  std::vector<DeviceModelPtr> deviceModels_;
  QHash<QString, DeviceModelPtr> byUid_;
  std::atomic<uint64_t> selectedDeviceType_{0};
  mutable std::mutex nameMutex_;
  QString selectedDeviceTypeName_;
};

}  // namespace devices
