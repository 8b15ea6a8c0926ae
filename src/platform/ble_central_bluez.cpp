/*
 * Runs the central role on this machine's adapter through Qt Bluetooth and translates Qt's signals
 * into those of the base class. The calls build on each other: a scan fills peripherals_,
 * connecting gives an entry its controller, and characteristic discovery gives it the service
 * object that notifying and writing need. Remote disconnects, cancellations and the loss of the
 * adapter all end a link through dropLink.
 */
#include "platform/ble_central_bluez.h"

#include "platform/dlog.h"

namespace platform {
namespace {

// Reads the text as hexadecimal, so "FFF0" becomes 0xFFF0; text that is not hexadecimal gives 0.
QBluetoothUuid uuid16(const QString& text) {
  return QBluetoothUuid(quint16(text.toUInt(nullptr, 16)));
}

QString text16(const QBluetoothUuid& uuid) {
  bool ok = false;
  // Succeeds only for UUIDs that have a 16-bit form, which are padded to four digits: 0x1 gives
  // "0001". Others keep their full upper-case text and so match no four-digit name.
  const quint16 value = uuid.toUInt16(&ok);
  return ok ? QString::asprintf("%04X", value) : uuid.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

BluezBleCentral::BluezBleCentral() {
  // 0 removes the time limit, so a scan runs until it is stopped.
  agent_.setLowEnergyDiscoveryTimeout(0);
  connect(&agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, this,
          &BluezBleCentral::found);
  connect(&agent_, &QBluetoothDeviceDiscoveryAgent::errorOccurred, this,
          [this](QBluetoothDeviceDiscoveryAgent::Error error) {
            DLOG("discovery: %s", qPrintable(agent_.errorString()));
            // An error of another kind clears the flag again, so it follows the latest error.
            refused_ = error == QBluetoothDeviceDiscoveryAgent::MissingPermissionsError;
            updateState();
          });
  connect(&local_, &QBluetoothLocalDevice::hostModeStateChanged, this,
          [this](QBluetoothLocalDevice::HostMode) { updateState(); });
  // Queued, so the first state report comes from the event loop and whoever creates this object
  // can connect to stateUpdated first.
  QMetaObject::invokeMethod(
      this, [this] { updateState(); }, Qt::QueuedConnection);
}

BluezBleCentral::~BluezBleCentral() { agent_.stop(); }

void BluezBleCentral::updateState() {
  State state = StatePoweredOn;
  // The first match wins: a missing adapter hides a missing permission, which hides a powered-off
  // adapter.
  if (!local_.isValid())
    state = StateUnsupported;
  else if (refused_)
    state = StateUnauthorized;
  else if (local_.hostMode() == QBluetoothLocalDevice::HostPoweredOff)
    state = StatePoweredOff;
  if (state == this->state()) return;
  // Goes out before the links are dropped, so listeners learn the adapter's new state first and
  // then get each disconnection.
  setState(state);
  if (state != StatePoweredOn) {
    agent_.stop();
    for (const QString& identifier : linkedPeripherals()) dropLink(identifier);
  }
}

bool BluezBleCentral::isScanning() const { return agent_.isActive(); }

void BluezBleCentral::scanForPeripherals(const QString& service) {
  // Until the queued first updateState has run the state is StateUnknown, and a scan request is
  // ignored.
  if (state() != StatePoweredOn) return;
  wanted_ = uuid16(service);
  // Lets a new scan report peripherals that an earlier one already did; peripherals_ keeps its
  // entries and their links.
  reported_.clear();
  agent_.start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
}

void BluezBleCentral::stopScan() { agent_.stop(); }

void BluezBleCentral::found(const QBluetoothDeviceInfo& info) {
  // The scan itself is not limited to a service, so the filter is applied here.
  if (!info.serviceUuids().contains(wanted_)) return;
  const QString identifier = info.address().toString();
  if (reported_.contains(identifier)) return;
  reported_.insert(identifier);
  auto& peripheral = peripherals_[identifier];
  // An existing entry is reused, so a rescan does not take away its controller and service.
  if (!peripheral) peripheral = std::make_shared<Peripheral>();
  peripheral->info = info;
  setPeripheralName(identifier, info.name());
  emit peripheralDiscovered(identifier, info.name());
}

void BluezBleCentral::connectPeripheral(const QString& identifier) {
  const auto peripheral = peripherals_.value(identifier);
  // Only a peripheral found by a scan can be connected, and a call while it is Connecting or
  // Connected does nothing.
  if (!peripheral || peripheralState(identifier) != Disconnected) return;
  peripheral->controller.reset(QLowEnergyController::createCentral(peripheral->info));
  auto* controller = peripheral->controller.get();
  connect(controller, &QLowEnergyController::connected, this, [this, identifier] {
    setPeripheralState(identifier, Connected);
    emit peripheralConnected(identifier);
  });
  connect(controller, &QLowEnergyController::disconnected, this,
          [this, identifier] { dropLink(identifier); });
  connect(controller, &QLowEnergyController::errorOccurred, this,
          [this, identifier](QLowEnergyController::Error) {
            auto p = peripherals_.value(identifier);
            DLOG("link %s: %s", qPrintable(identifier), qPrintable(p->controller->errorString()));
            // An error fails only an attempt in progress. On an established link it is just
            // logged, and the disconnected signal reports the loss.
            if (peripheralState(identifier) == Connecting) {
              setPeripheralState(identifier, Disconnected);
              emit peripheralFailedToConnect(identifier);
            }
          });
  connect(controller, &QLowEnergyController::discoveryFinished, this, [this, identifier] {
    auto p = peripherals_.value(identifier);
    QStringList services;
    for (const QBluetoothUuid& uuid : p->controller->services()) {
      const QString text = text16(uuid);
      // An empty request accepts every service.
      if (p->wantedServices.isEmpty() || p->wantedServices.contains(text)) services << text;
    }
    emit servicesDiscovered(identifier, services);
  });
  // Set before the attempt starts, so an error raised during the call finds Connecting and is
  // reported as a failure.
  setPeripheralState(identifier, Connecting);
  controller->connectToDevice();
}

void BluezBleCentral::dropLink(const QString& identifier) {
  auto peripheral = peripherals_.value(identifier);
  if (!peripheral || peripheralState(identifier) == Disconnected) return;
  // Marked first, so a nested or repeated call returns at the check above and each link's end is
  // reported once.
  setPeripheralState(identifier, Disconnected);
  peripheral->service.reset();
  if (peripheral->controller) {
    // Cuts the controller's signals to this object, so disconnectFromDevice does not lead back
    // here.
    peripheral->controller->disconnect(this);
    peripheral->controller->disconnectFromDevice();
    // This can run inside one of the controller's own signals, so its deletion waits for the event
    // loop. release() gives up ownership, or the smart pointer would delete it too.
    peripheral->controller.release()->deleteLater();
  }
  emit peripheralDisconnected(identifier);
}

void BluezBleCentral::cancelPeripheralConnection(const QString& identifier) {
  dropLink(identifier);
}

void BluezBleCentral::discoverServices(const QString& identifier, const QStringList& services) {
  const auto peripheral = peripherals_.value(identifier);
  if (!peripheral || !peripheral->controller) return;
  // Kept for the discoveryFinished handler, which filters by it; the controller itself looks for
  // all services.
  peripheral->wantedServices = services;
  peripheral->controller->discoverServices();
}

void BluezBleCentral::discoverCharacteristics(const QString& identifier, const QString& service,
                                              const QStringList& characteristics) {
  const auto peripheral = peripherals_.value(identifier);
  if (!peripheral || !peripheral->controller) return;
  // Replaces the previous service object, so notifying and writing reach only the service last
  // asked for here.
  peripheral->service.reset(peripheral->controller->createServiceObject(uuid16(service)));
  auto* object = peripheral->service.get();
  // Null when the controller does not know the service; the empty report keeps the caller from
  // waiting for an answer.
  if (!object) {
    emit characteristicsDiscovered(identifier, service, {});
    return;
  }
  connect(object, &QLowEnergyService::stateChanged, this,
          [this, identifier, service, characteristics, object](QLowEnergyService::ServiceState s) {
            // The state also changes on the way there; the characteristics are complete only once
            // the details are discovered.
            if (s != QLowEnergyService::RemoteServiceDiscovered) return;
            QStringList found;
            for (const auto& c : object->characteristics()) {
              const QString text = text16(c.uuid());
              if (characteristics.isEmpty() || characteristics.contains(text)) found << text;
            }
            emit characteristicsDiscovered(identifier, service, found);
          });
  connect(object, &QLowEnergyService::characteristicChanged, this,
          [this, identifier](const QLowEnergyCharacteristic& c, const QByteArray& value) {
            emit valueUpdated(identifier, text16(c.uuid()), value);
          });
  connect(object, &QLowEnergyService::characteristicWritten, this,
          [this, identifier](const QLowEnergyCharacteristic& c, const QByteArray&) {
            emit valueWritten(identifier, text16(c.uuid()));
          });
  connect(object, &QLowEnergyService::descriptorWritten, this,
          [this, identifier, object](const QLowEnergyDescriptor& d, const QByteArray&) {
            // Qt names only the descriptor, so its characteristic is found by searching the
            // service. Switching notifications on and off both end here.
            for (const auto& c : object->characteristics())
              if (c.descriptors().contains(d))
                emit notificationStateUpdated(identifier, text16(c.uuid()), c.value());
          });
  // Comes after the connections above, so no state change is missed.
  object->discoverDetails();
}

QLowEnergyCharacteristic BluezBleCentral::characteristicOf(Peripheral& peripheral,
                                                           const QString& uuid) const {
  // Without a service the result is an invalid characteristic, which callers must check for before
  // they touch peripheral.service.
  if (!peripheral.service) return {};
  return peripheral.service->characteristic(uuid16(uuid));
}

void BluezBleCentral::setNotifyValue(const QString& identifier, const QString& characteristic,
                                     bool enabled) {
  const auto peripheral = peripherals_.value(identifier);
  if (!peripheral) return;
  const auto c = characteristicOf(*peripheral, characteristic);
  const auto config =
      c.descriptor(QBluetoothUuid::DescriptorType::ClientCharacteristicConfiguration);
  // An absent service, an unknown characteristic and one without this descriptor all end here, and
  // no signal follows.
  if (!config.isValid()) return;
  peripheral->service->writeDescriptor(config,
                                       enabled ? QLowEnergyCharacteristic::CCCDEnableNotification
                                               : QLowEnergyCharacteristic::CCCDDisable);
}

void BluezBleCentral::writeValue(const QString& identifier, const QString& characteristic,
                                 const QByteArray& value) {
  const auto peripheral = peripherals_.value(identifier);
  if (!peripheral) return;
  const auto c = characteristicOf(*peripheral, characteristic);
  if (!c.isValid()) return;
  // The peripheral's response comes back as characteristicWritten and is passed on as
  // valueWritten.
  peripheral->service->writeCharacteristic(c, value, QLowEnergyService::WriteWithResponse);
}

}  // namespace platform
