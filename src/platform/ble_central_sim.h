#pragma once

#include <QTcpSocket>

#include "platform/ble_central.h"

namespace platform {

// The central on devsim's simulated radio: one loopback connection carrying lines of text,
// values as hex. Ours: SCAN service | STOPSCAN | CONNECT id | CANCEL id | SERVICES id list |
// CHARS id service list | NOTIFY id characteristic 0/1 | WRITE id characteristic hex.
// The radio's: STATE n | FOUND id name | CONNECTED id | FAILED id | DISCONNECTED id |
// NAME id name | SERVICES id list | CHARS id service list | NOTIFYING id characteristic hex |
// VALUE id characteristic hex | WRITTEN id characteristic. Lists are comma-separated, "-" when
// empty. Without a radio the adapter reads as unsupported.
class SimBleCentral : public BleCentral {
  Q_OBJECT
 public:
  SimBleCentral(const QString& host, quint16 port);
  ~SimBleCentral() override;

  bool isScanning() const override { return scanning_; }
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
  void send(const QString& line);
  void readLines();
  void handle(const QString& line);
  void setAdapterState(State state);
  // Every link ends, each reported.
  void dropLinks();

  QTcpSocket socket_;
  QByteArray pending_;
  bool scanning_ = false;
};

}  // namespace platform
