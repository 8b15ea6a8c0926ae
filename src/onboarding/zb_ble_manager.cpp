/*
 * Drives the Bluetooth side of setting up a camera, from scan to configuration result. A scan
 * fills a list, one camera is chosen by the caller or by a timer, and its link becomes usable
 * after connecting, finding the service and finding both characteristics, in that order. Requests
 * leave through one characteristic; incoming bytes are reassembled into frames, and what they say
 * is posted as notifications. The chosen identifier ties this together: connection and discovery
 * events of other cameras lead to a cancelled link, and their data and disconnections are ignored.
 */
#include "onboarding/zb_ble_manager.h"

#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"

namespace onboarding {
namespace {

namespace names = platform::notifications;
const QString kService = QStringLiteral("FFF0");
const QString kWrite = QStringLiteral("FFF1");
const QString kNotify = QStringLiteral("FFF4");

void post(const char* name, QVariantMap userInfo = {}) {
  platform::NotificationCenter::defaultCenter().post(name, nullptr, std::move(userInfo));
}

}  // namespace

ZbBLEManager& ZbBLEManager::shareManager() {
  static ZbBLEManager* manager = new ZbBLEManager;  // lives as long as the process
  return *manager;
}

ZbBLEManager::~ZbBLEManager() { restart(); }

// Brings the object back to its starting state, except for the timings, which stay as set. The
// destructor uses it too, so the timers, whose callbacks capture this, are cancelled before the
// object goes.
void ZbBLEManager::restart() {
  connectTimer_.cancel();
  refreshTimer_.cancel();
  getWifiListTimeOutTimer_.cancel();
  centeralManager_.reset();
  allowScan_ = configSuccess_ = gettingWifiList_ = false;
  writeCharacteristic_ = notifyCharacteristic_ = false;
  peripherals_.clear();
  peripheral_.clear();
  revData_.reset();
}

// Creates the central on first use and connects its signals once, since later calls return early.
// After restart() the next call builds and connects a new one.
platform::BleCentral* ZbBLEManager::centeralManager() {
  if (centeralManager_) return centeralManager_.get();
  centeralManager_ = platform::BleCentral::create();
  auto* central = centeralManager_.get();
  using C = platform::BleCentral;
  connect(central, &C::stateUpdated, this, &ZbBLEManager::dealBleState);
  connect(central, &C::peripheralDiscovered, this, &ZbBLEManager::didDiscover);
  connect(central, &C::peripheralConnected, this, &ZbBLEManager::didConnect);
  connect(central, &C::peripheralFailedToConnect, this,
          [](const QString& id) { DLOG("failed to connect %s", qPrintable(id)); });
  connect(central, &C::peripheralDisconnected, this, &ZbBLEManager::didDisconnect);
  connect(central, &C::peripheralNameUpdated, this, &ZbBLEManager::didUpdateName);
  connect(central, &C::servicesDiscovered, this, &ZbBLEManager::didDiscoverServices);
  connect(central, &C::characteristicsDiscovered, this,
          [this](const QString& id, const QString&, const QStringList& characteristics) {
            didDiscoverCharacteristics(id, characteristics);
          });
  connect(central, &C::notificationStateUpdated, this, &ZbBLEManager::didUpdateValue);
  connect(central, &C::valueUpdated, this, &ZbBLEManager::didUpdateValue);
  connect(central, &C::valueWritten, this, [](const QString& id, const QString& c) {
    DLOG("written %s %s", qPrintable(id), qPrintable(c));
  });
  return central;
}

// Without a central the answer is Disconnected; unlike centeralManager(), asking does not create
// one.
platform::BleCentral::PeripheralState ZbBLEManager::peripheralState(
    const QString& identifier) const {
  return centeralManager_ ? centeralManager_->peripheralState(identifier)
                          : platform::BleCentral::Disconnected;
}

bool ZbBLEManager::isChosen(const QString& identifier) const {
  // With nothing chosen no identifier matches, not even an empty one.
  return !peripheral_.isEmpty() && identifier == peripheral_;
}

void ZbBLEManager::startScan() {
  // Must be set before scanning, because scanBleDevice() returns without it. The flag also lets
  // the scan begin later, when the radio reports that it is powered on.
  allowScan_ = true;
  centeralManager();
  scanBleDevice();
}

void ZbBLEManager::stopScan() {
  // Cleared so that a later disconnection or power-on report does not start the scan again. An
  // existing link is left alone.
  allowScan_ = false;
  peripherals_.clear();
  stopScanBleDevice();
}

// Starts a fresh scan with an empty list, unless the chosen camera is connected or scanning is not
// allowed. Both early returns leave the list and the timers as they are.
void ZbBLEManager::scanBleDevice() {
  if (!peripheral_.isEmpty() && peripheralState(peripheral_) == platform::BleCentral::Connected)
    return;
  if (!allowScan_) return;
  peripherals_.clear();
  auto* central = centeralManager();
  if (central->isScanning()) central->stopScan();
  central->scanForPeripherals(kService);
  refreshTimer_.cancel();
  // Each pass arms the next one, so with the default timing the list is rebuilt every 20 seconds
  // until stopScanBleDevice() cancels the timer or an early return above ends the chain.
  refreshTimer_ = platform::MainQueue::after(timings_.refreshMs, [this] { updateRefreshTimer(); });
}

void ZbBLEManager::stopScanBleDevice() {
  if (centeralManager_ && centeralManager_->isScanning()) centeralManager_->stopScan();
  // Ending the scan also ends a pending automatic connection.
  connectTimer_.cancel();
  refreshTimer_.cancel();
}

void ZbBLEManager::updateRefreshTimer() {
  // Cleared here as well, since scanBleDevice() may return before it clears the list. The
  // notification comes last, so that listeners read the emptied list.
  peripherals_.clear();
  scanBleDevice();
  post(names::EVENT_REFRESHPERIPHREALLIST_NOTIFY);
}

void ZbBLEManager::updateConnectTimer() {
  connectTimer_.cancel();
  // The count is checked again after the wait: if a second camera has turned up meanwhile, nothing
  // is connected and the choice is left to the user.
  if (peripherals_.size() == 1) connectPeripheral(peripherals_.front().identifier);
}

// Keeps one entry per identifier. A camera seen again moves to the end with its new name, so A
// reported again in [A, B] gives [B, A]; with an empty name it just drops out.
void ZbBLEManager::addPeripheralToPeripherals(const BlePeripheral& peripheral) {
  for (qsizetype i = 0; i < peripherals_.size(); ++i) {
    if (peripherals_[i].identifier == peripheral.identifier) {
      peripherals_.removeAt(i);
      break;
    }
  }
  if (!peripheral.name.isEmpty()) peripherals_.append(peripheral);
}

void ZbBLEManager::didDiscover(const QString& identifier, const QString& name) {
  if (!name.startsWith("CAM")) return;
  addPeripheralToPeripherals({identifier, name});
  if (!peripherals_.isEmpty()) post(names::EVENT_DISCOVER_PERIPHERAL_NOTIFY);
  // A new report while the list holds one camera starts the wait again. When a second camera
  // arrives the timer keeps running, but updateConnectTimer() then finds two entries and does
  // nothing.
  if (peripherals_.size() == 1) {
    connectTimer_.cancel();
    connectTimer_ =
        platform::MainQueue::after(timings_.connectMs, [this] { updateConnectTimer(); });
  }
}

void ZbBLEManager::connectPeripheral(const QString& identifier) {
  auto* central = centeralManager();
  // A camera still connecting would connect later and drop this link's state on its way out.
  if (!peripheral_.isEmpty() && peripheral_ != identifier &&
      central->peripheralState(peripheral_) != platform::BleCentral::Disconnected)
    central->cancelPeripheralConnection(peripheral_);
  // Set before connecting, because didConnect() cancels a link whose identifier is not the chosen
  // one. An empty identifier gives up the old camera and leaves nothing chosen.
  peripheral_ = identifier;
  if (!identifier.isEmpty() &&
      central->peripheralState(identifier) == platform::BleCentral::Disconnected)
    central->connectPeripheral(identifier);
}

// The choice itself is kept, so didDisconnect() still recognises the camera and reports the loss
// of its link.
void ZbBLEManager::disconnectPeripheral() {
  if (!peripheral_.isEmpty() && centeralManager_)
    centeralManager_->cancelPeripheralConnection(peripheral_);
}

void ZbBLEManager::didConnect(const QString& identifier) {
  post(names::EVENT_CONNECTED_PERIPHERAL_NOTIFY);
  if (!isChosen(identifier)) {
    centeralManager_->cancelPeripheralConnection(identifier);
    return;
  }
  // A new link starts with nothing discovered and an empty buffer; otherwise half a frame from the
  // previous link could be joined to the first bytes of this one.
  writeCharacteristic_ = notifyCharacteristic_ = false;
  revData_.reset();
  stopScanBleDevice();
  centeralManager_->discoverServices(identifier, {kService});
  // A list request left from before the link would otherwise block a new one until its timeout.
  allowGetWifi();
}

void ZbBLEManager::didDiscoverServices(const QString& identifier, const QStringList& services) {
  // A camera that is not the chosen one, or does not offer the service, loses its link here
  // instead of staying connected without use.
  if (!isChosen(identifier) || !services.contains(kService)) {
    centeralManager_->cancelPeripheralConnection(identifier);
    return;
  }
  centeralManager_->discoverCharacteristics(identifier, kService, {kWrite, kNotify});
}

void ZbBLEManager::didDiscoverCharacteristics(const QString& identifier,
                                              const QStringList& characteristics) {
  if (!isChosen(identifier)) {
    centeralManager_->cancelPeripheralConnection(identifier);
    return;
  }
  for (const QString& characteristic : characteristics) {
    if (characteristic == kWrite) {
      writeCharacteristic_ = true;
    } else if (characteristic == kNotify) {
      notifyCharacteristic_ = true;
      // Notifications are requested before readiness is posted, since the camera's answers arrive
      // through this characteristic.
      centeralManager_->setNotifyValue(identifier, kNotify, true);
    }
  }
  // Both characteristics are needed, one for requests and one for answers; with either missing the
  // link is dropped.
  if (writeCharacteristic_ && notifyCharacteristic_) {
    DLOG("camera %s ready", qPrintable(identifier));
    post(names::EVENT_READYREADANDWRITE_DATA_NOTIFY);
  } else {
    disconnectPeripheral();
  }
}

void ZbBLEManager::didDisconnect(const QString& identifier) {
  // Only the chosen camera's link counts: a camera given up for another says nothing.
  if (!isChosen(identifier)) return;
  writeCharacteristic_ = notifyCharacteristic_ = false;
  revData_.reset();
  // With the link gone the scan can resume, provided that stopScan() has not withdrawn permission.
  scanBleDevice();
  // The flag is read before it is cleared: a disconnection after a successful configuration is
  // expected and goes unreported, while the next link starts with the flag down.
  if (!configSuccess_) post(names::EVENT_DISCONNECTED_PERIPHERAL_NOTIFY);
  allowGetWifi();
  configSuccess_ = false;
}

void ZbBLEManager::didUpdateName(const QString& identifier, const QString& name) {
  // The name changes in place, so the order of the list stays the same, unlike after a new
  // discovery.
  for (auto& peripheral : peripherals_)
    if (peripheral.identifier == identifier) peripheral.name = name;
  if (isChosen(identifier) && peripheralState(identifier) == platform::BleCentral::Connected)
    post(names::EVENT_DIDUPDATELOCALNAME_NOTIFY);
}

void ZbBLEManager::didUpdateValue(const QString& identifier, const QString&,
                                  const QByteArray& value) {
  if (isChosen(identifier)) dealReadData(value);
}

void ZbBLEManager::dealBleState(platform::BleCentral::State state) {
  DLOG("bluetooth state %d", int(state));
  if (state == platform::BleCentral::StatePoweredOn) scanBleDevice();
}

// True means that the frame was handed to the central, not that the camera received it; the later
// confirmation is only logged.
bool ZbBLEManager::writeData(const QByteArray& frame) {
  if (frame.isEmpty() || peripheral_.isEmpty() || !writeCharacteristic_ ||
      peripheralState(peripheral_) != platform::BleCentral::Connected)
    return false;
  centeralManager_->writeValue(peripheral_, kWrite, frame);
  return true;
}

void ZbBLEManager::getWifiList() {
  // One request runs at a time. The flag falls when the last entry arrives, on timeout, or when
  // the link is made or lost.
  if (gettingWifiList_) return;
  getWifiListTimeOutTimer_.cancel();
  getWifiListTimeOutTimer_ =
      platform::MainQueue::after(timings_.listTimeoutMs, [this] { updateGetWifiListTimer(); });
  gettingWifiList_ = true;
  // The result is not looked at: without a ready link nothing is written, and the request ends
  // through the timeout.
  writeData(BlePackage::wifiListRequest());
}

void ZbBLEManager::updateGetWifiListTimer() {
  allowGetWifi();
  post(names::EVENT_GETWIFILIST_TIMEOUT_NOTIFY);
}

void ZbBLEManager::allowGetWifi() {
  gettingWifiList_ = false;
  getWifiListTimeOutTimer_.cancel();
}

bool ZbBLEManager::startConfigWithWifiInfo(const QVariantMap& info) {
  const auto frame = BlePackage::configRequest(info);
  const bool sent = frame && writeData(*frame);
  if (sent) DLOG("configure frame of %d bytes to %s", int(frame->size()), qPrintable(peripheral_));
  return sent;
}

void ZbBLEManager::stopConfig() { writeData(BlePackage::stopRequest()); }

void ZbBLEManager::dealReadData(const QByteArray& value) {
  // One value may complete no frame, one or several, so the rest of a frame waits in the buffer
  // for later values.
  for (const QByteArray& bytes : revData_.append(value)) {
    if (const auto frame = BlePackage::read(bytes)) dealFrame(*frame);
  }
}

// Tries the frame as a list entry, then as a configuration result, then as a stop result; the
// first reading that fits is used.
void ZbBLEManager::dealFrame(const BleFrame& frame) {
  if (const auto entry = BlePackage::wifiEntry(frame)) {
    // An entry without a name is not announced, but it still counts towards the end of the list
    // below.
    if (entry->ssid)
      post(
          names::EVENT_GETWIFILIST_SUCCESSFULLY_NOTIFY,
          {{"ssid", *entry->ssid}, {"sec_type", uint(entry->secType)}, {"rssi", int(entry->rssi)}});
    // The entry whose index equals the total closes the list, such as 3 of 3. An entry numbered 0
    // of 0 closes it too.
    if (entry->wifiIdx == entry->wifiNum) {
      DLOG("wifi list of %d networks", int(entry->wifiNum));
      post(names::EVENT_GETWIFILIST_COMPLETE_NOTIFY);
      allowGetWifi();
    }
  } else if (const auto result = BlePackage::configResult(frame)) {
    DLOG("config result %d", int(result->state));
    if (result->state == BlePackage::kConfigAccepted) {
      const auto uid = BlePackage::usableUid(result->uid);
      // An accepted result without a usable uid is reported as a failure, since listeners are
      // given the uid with every success.
      if (!uid) {
        post(names::EVENT_CONGIF_FAILURE_NOTIFY);
      } else if (!configSuccess_) {
        // Repeated accepted results with a usable uid are then ignored, so success is posted once
        // until a disconnection or restart() clears the flag.
        configSuccess_ = true;
        stopConfig();
        post(names::EVENT_CONFIG_SUCCESSFULLY_NOTIFY,
             {{names::EVENT_CONFIG_SUCCESSFULLY_KEY, *uid}});
      }
    } else if (result->state == BlePackage::kConfigFailed) {
      post(names::EVENT_CONGIF_FAILURE_NOTIFY);
    } else if (result->state == BlePackage::kConfigChecksumError) {
      post(names::EVENT_CHECKSUM_FAILURE_NOTIFY);
    }
  } else if (const auto state = BlePackage::stopResult(frame)) {
    DLOG("stop result %d", int(*state));
  }
}

}  // namespace onboarding
