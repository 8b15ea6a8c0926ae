/*
 * Declares a BLE central built on Qt's Bluetooth classes: one discovery agent finds peripherals,
 * and each peripheral has its own low-energy controller and service object. The public calls name
 * a peripheral by its identifier, which is the key to its entry in `peripherals_`. The adapter,
 * the agent and the sets of identifiers are shared by all peripherals.
 */
#pragma once

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QHash>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QSet>
#include <memory>

#include "platform/ble_central.h"

namespace platform {

// The central on this machine's adapter through BlueZ. Identifiers are the peripherals'
// addresses as text. Name changes after discovery are not seen.
class BluezBleCentral : public BleCentral {
  Q_OBJECT
 public:
  BluezBleCentral();
  ~BluezBleCentral() override;

  bool isScanning() const override;
  void scanForPeripherals(const QString& service) override;
  void stopScan() override;
  void connectPeripheral(const QString& identifier) override;
  void cancelPeripheralConnection(const QString& identifier) override;
  void discoverServices(const QString& identifier, const QStringList& services) override;
  void discoverCharacteristics(const QString& identifier, const QString& service,
                               const QStringList& characteristics) override;
  void setNotifyValue(const QString& identifier, const QString& characteristic,
                      bool enabled) override;
  void writeValue(const QString& identifier, const QString& characteristic,
                  const QByteArray& value) override;

 private:
  // Members are destroyed in reverse order, so `service` goes before the `controller` declared
  // above it. The two unique_ptrs also make the struct impossible to copy.
  struct Peripheral {
    QBluetoothDeviceInfo info;
    std::unique_ptr<QLowEnergyController> controller;
    std::unique_ptr<QLowEnergyService> service;
    QStringList wantedServices;
  };
  void updateState();
  void found(const QBluetoothDeviceInfo& info);
  void dropLink(const QString& identifier);
  QLowEnergyCharacteristic characteristicOf(Peripheral& peripheral, const QString& uuid) const;

  QBluetoothLocalDevice local_;
  QBluetoothDeviceDiscoveryAgent agent_;
  QBluetoothUuid wanted_;
  QSet<QString> reported_;
  // Held by shared_ptr because a Peripheral cannot be copied, as a QHash may do with its values
  // when it detaches. A copied pointer also keeps an entry alive after its removal from the hash.
  QHash<QString, std::shared_ptr<Peripheral>> peripherals_;
  bool refused_ = false;
};

}  // namespace platform
