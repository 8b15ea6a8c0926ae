#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <memory>

#include "onboarding/ble_package.h"
#include "platform/ble_central.h"
#include "platform/main_queue.h"

namespace onboarding {

// A camera found in range: its identifier and its latest name.
struct BlePeripheral {
  QString identifier;
  QString name;
};

// The one Bluetooth LE central of the app for setting up cameras: finds cameras named "CAM…"
// that offer FFF0, connects to one, and speaks the provisioning frames with it. It reports
// through the named notifications only, all posted on the main thread, where it lives.
class ZbBLEManager : public QObject {
  Q_OBJECT
 public:
  // The delays of its timers, shorter in tests.
  struct Timings {
    int connectMs = 3000;       // auto-connect once the list is one camera
    int refreshMs = 20000;      // the list rebuilt while nothing is connected
    int listTimeoutMs = 10000;  // the whole Wi-Fi list, from the request
  };

  static ZbBLEManager& shareManager();
  ZbBLEManager() = default;
  ~ZbBLEManager() override;

  void startScan();
  void stopScan();
  const QVector<BlePeripheral>& peripherals() const { return peripherals_; }
  platform::BleCentral::PeripheralState peripheralState(const QString& identifier) const;
  void connectPeripheral(const QString& identifier);
  void disconnectPeripheral();
  void getWifiList();
  bool gettingWifiList() const { return gettingWifiList_; }
  // False, with nothing written, when the frame cannot go: no "ssid", texts too long for their
  // fields, or no ready link to a camera.
  bool startConfigWithWifiInfo(const QVariantMap& info);
  void stopConfig();

  QString chosenPeripheral() const { return peripheral_; }
  platform::BleCentral* centeralManager();
  void setTimings(Timings timings) { timings_ = timings; }
  // Drops the central, the link and every flag; the next use makes a new central from the
  // config (each test's world has its own radio).
  void restart();

 private:
  void scanBleDevice();
  void stopScanBleDevice();
  void addPeripheralToPeripherals(const BlePeripheral& peripheral);
  void allowGetWifi();
  bool writeData(const QByteArray& frame);
  void dealReadData(const QByteArray& value);
  void dealFrame(const BleFrame& frame);
  void dealBleState(platform::BleCentral::State state);
  void updateConnectTimer();
  void updateRefreshTimer();
  void updateGetWifiListTimer();

  void didDiscover(const QString& identifier, const QString& name);
  void didConnect(const QString& identifier);
  void didDisconnect(const QString& identifier);
  void didDiscoverServices(const QString& identifier, const QStringList& services);
  void didDiscoverCharacteristics(const QString& identifier, const QStringList& characteristics);
  void didUpdateName(const QString& identifier, const QString& name);
  void didUpdateValue(const QString& identifier, const QString& characteristic,
                      const QByteArray& value);
  bool isChosen(const QString& identifier) const;

  std::unique_ptr<platform::BleCentral> centeralManager_;
  Timings timings_;
  bool allowScan_ = false;
  bool configSuccess_ = false;
  bool gettingWifiList_ = false;
  QVector<BlePeripheral> peripherals_;
  QString peripheral_;
  bool writeCharacteristic_ = false;
  bool notifyCharacteristic_ = false;
  BleReassembler revData_;
  platform::TimerHandle connectTimer_;
  platform::TimerHandle refreshTimer_;
  platform::TimerHandle getWifiListTimeOutTimer_;
};

}  // namespace onboarding
