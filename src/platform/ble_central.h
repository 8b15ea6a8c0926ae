#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace platform {

// The phone's Bluetooth LE central role, as far as camera set-up needs it. Peripherals are
// named by an identifier text; services and characteristics by their 16-bit UUIDs as four
// upper-case hex digits ("FFF0"). Every call and every signal is on the main thread.
class BleCentral : public QObject {
  Q_OBJECT
 public:
  enum State {
    StateUnknown = 0,
    StateResetting = 1,
    StateUnsupported = 2,
    StateUnauthorized = 3,
    StatePoweredOff = 4,
    StatePoweredOn = 5,
  };
  enum PeripheralState { Disconnected = 0, Connecting = 1, Connected = 2 };

  // The backend named by the config key "ble.backend": "sim" (the default, devsim's radio at
  // "ble.radio") or "bluez" (this machine's adapter).
  static std::unique_ptr<BleCentral> create();

  State state() const { return state_; }
  virtual bool isScanning() const = 0;
  // Reports each peripheral advertising `service` once per scan.
  virtual void scanForPeripherals(const QString& service) = 0;
  virtual void stopScan() = 0;
  virtual void connectPeripheral(const QString& identifier) = 0;
  // Ends a connection or a connection attempt; the disconnection is reported.
  virtual void cancelPeripheralConnection(const QString& identifier) = 0;
  PeripheralState peripheralState(const QString& identifier) const;
  QString peripheralName(const QString& identifier) const;
  virtual void discoverServices(const QString& identifier, const QStringList& services) = 0;
  virtual void discoverCharacteristics(const QString& identifier, const QString& service,
                                       const QStringList& characteristics) = 0;
  virtual void setNotifyValue(const QString& identifier, const QString& characteristic,
                              bool enabled) = 0;
  // One write with response.
  virtual void writeValue(const QString& identifier, const QString& characteristic,
                          const QByteArray& value) = 0;

 signals:
  void stateUpdated(platform::BleCentral::State state);
  void peripheralDiscovered(const QString& identifier, const QString& name);
  void peripheralConnected(const QString& identifier);
  void peripheralFailedToConnect(const QString& identifier);
  void peripheralDisconnected(const QString& identifier);
  void peripheralNameUpdated(const QString& identifier, const QString& name);
  void servicesDiscovered(const QString& identifier, const QStringList& services);
  void characteristicsDiscovered(const QString& identifier, const QString& service,
                                 const QStringList& characteristics);
  // Notifications switched; carries the characteristic's current value.
  void notificationStateUpdated(const QString& identifier, const QString& characteristic,
                                const QByteArray& value);
  void valueUpdated(const QString& identifier, const QString& characteristic,
                    const QByteArray& value);
  void valueWritten(const QString& identifier, const QString& characteristic);

 protected:
  // What every backend keeps alike: the adapter's state, and the name and link of each
  // peripheral it found. Reports a change of state.
  void setState(State state);
  bool knows(const QString& identifier) const { return known_.contains(identifier); }
  void setPeripheralName(const QString& identifier, const QString& name);
  void setPeripheralState(const QString& identifier, PeripheralState state);
  // The peripherals linked or being linked.
  QStringList linkedPeripherals() const;

 private:
  struct Known {
    QString name;
    PeripheralState state = Disconnected;
  };
  State state_ = StateUnknown;
  QHash<QString, Known> known_;
};

}  // namespace platform
