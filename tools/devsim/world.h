#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ble_radio.h"
#include "certificate_authority.h"
#include "device_directory.h"
#include "https_server.h"
#include "p2p_device.h"
#include "platform/config.h"
#include "sign_in_providers.h"

namespace devsim {

// The servers are only named here: a test includes the headers of those it talks to, and
// compiles none of the others' networking.
class ClipServer;
class CloudAccounts;
class CloudEvents;
class CloudDevices;
class CloudFriends;
class CloudOnboarding;
class CloudPushTokens;
class CloudShares;
class DeviceSettingsServer;
class PushServer;
class CloudRegistration;
class DoorbellPresses;
class HelpServer;
class LanDevice;
class LockKeyStore;
class ProvisionedDevice;
class RelayServer;
class RendezvousServer;
class SdCardServer;
class UdpCommandResponder;

// A UDP port free on every address now. The app binds its config reply port to all addresses:
// two worlds side by side on the default port would hear each other's devices, or one none.
uint16_t freeUdpPort();

// The simulated world: the cloud and, as they arrive, the relay, the rendezvous servers and
// the devices. Tests start one in process on free ports; the devsim program runs the defaults.
class World {
 public:
  struct Options {
    std::string cloudHost = "127.0.0.1";
    uint16_t cloudPort = 0;  // 0: a free port
    std::string caFile;      // where the cloud's CA goes; empty: the app config's CA file
    std::string relayHost = "127.0.0.1";
    uint16_t relayPort = 0;
    std::string sdCardHost = "127.0.0.1";
    uint16_t sdCardPort = 0;   // 0: a free port
    std::string sdCardFolder;  // the card's files; empty: "sdcard" in the caches folder
    std::string provisionedUid = "PLDEVSIMPROVISIONED1";
    platform::Endpoint rendezvous1{"127.0.0.1", 0};
    platform::Endpoint rendezvous2{"127.0.0.1", 0};
    // Where the P2P devices of the cloud's devices bind, and the local address they announce.
    std::string p2pDeviceHost = "127.0.0.1";
    uint16_t providerPort = 0;  // WeChat's and Facebook's sign-in host, on cloudHost
    uint16_t pushPort = 0;      // the push service, on cloudHost
    // The device on the local network: its LAN link port and UDP command port.
    std::string lanHost = "127.0.0.1";
    uint16_t lanPort = 0;
    uint16_t udpCommandPort = 0;
    std::string lanDeviceUid = "PLLANDEV000000000001";
    std::string lanDeviceToken = "lan-device-token";
    uint16_t bleRadioPort = 0;     // the simulated Bluetooth LE radio, on 127.0.0.1
    uint16_t helpPort = 0;         // the maker's help pages (plain HTTP), on cloudHost
    uint16_t configReplyPort = 0;  // where the app hears configured devices; 0: a free one
    // Draws the device pictures the cloud serves (PNG bytes by kind and uid); without it the
    // cloud has none.
    std::function<std::string(int kind, const std::string& uid)> devicePicture;
    // Draws the event snapshots the cloud serves (JPEG bytes by uid and record id).
    std::function<std::string(const std::string& uid, const std::string& id)> eventSnapshot;
  };

  explicit World(Options options);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void start();
  void stop();

  // Points this process's app config at this world (tests run the app in process).
  void applyToConfig() const;

  HttpsServer& cloud() { return *cloud_; }
  DeviceDirectory& devices() { return devices_; }
  RelayServer& relay() { return *relay_; }
  uint16_t relayPort() const { return options_.relayPort; }
  LanDevice& lanDevice() { return *lan_; }
  UdpCommandResponder& udpResponder() { return *udp_; }
  const Options& options() const { return options_; }
  std::string cloudBaseUrl() const;
  CloudAccounts& accounts() { return *accounts_; }
  CloudDevices& cloudDevices() { return *cloudDevices_; }
  CloudFriends& friends() { return *friends_; }
  // Share groups and the live-view hand-over.
  CloudShares& shares() { return *shares_; }
  CloudRegistration& registration() { return *registration_; }
  CloudOnboarding& onboarding() { return *onboarding_; }
  CloudPushTokens& pushTokens() { return *pushTokens_; }
  CloudEvents& cloudEvents() { return *cloudEvents_; }
  // The settings of the cloud's devices.
  DeviceSettingsServer& deviceSettings() { return *deviceSettings_; }
  // The devices' event clips, answering 126.
  ClipServer& clips() { return *clips_; }
  PushServer& pushServer() { return *pushServer_; }
  // The key users of the demo user's lock, answering its lock messages.
  LockKeyStore& lockKeys() { return *lockKeys_; }
  std::string pushUrl() const;
  // Sends a push ("voip" or "remote", a JSON object's text) to the token the user bound for
  // that kind; false when none is bound.
  bool push(const std::string& username, const std::string& kind, const std::string& payloadJson);
  // Presses of the cloud's doorbells, behind "devsim ctl press".
  DoorbellPresses& presses() { return *presses_; }
  // The sign-in providers' host and what they have issued.
  HttpsServer& providerServer() { return *providerServer_; }
  SignInProviders& signInProviders() { return signInProviders_; }
  std::string providerBaseUrl() const;
  const std::string& caFile() const { return options_.caFile; }
  const CertificateSet& certificates() const { return certificates_; }
  SdCardServer& sdCard() { return *sdCard_; }
  ProvisionedDevice& provisionedDevice() { return *provisioned_; }
  // Cameras set up over Bluetooth LE; one that joins its home network is online in the cloud.
  BleRadio& bleRadio() { return *bleRadio_; }
  HelpServer& helpServer() { return *helpServer_; }
  std::string helpUrl() const;

  RendezvousServer& rendezvous1() { return *rendezvous_[0]; }
  RendezvousServer& rendezvous2() { return *rendezvous_[1]; }
  // A device that logs in to both rendezvous servers and serves P2P sessions; started. Given
  // its simulated device, it streams that device's picture and sound.
  P2PDevice& addP2PDevice(P2PDevice::Options options,
                          std::shared_ptr<SimulatedDevice> streams = nullptr);
  // The P2P end of a device: each device of the cloud has a streaming one from start(); null
  // when there is none.
  P2PDevice* p2pDevice(const std::string& uid);

 private:
  Options options_;
  CertificateSet certificates_;
  std::unique_ptr<HttpsServer> cloud_;
  DeviceDirectory devices_;
  std::unique_ptr<RelayServer> relay_;
  std::unique_ptr<LanDevice> lan_;
  std::unique_ptr<UdpCommandResponder> udp_;
  std::unique_ptr<SdCardServer> sdCard_;
  std::unique_ptr<ProvisionedDevice> provisioned_;
  std::unique_ptr<BleRadio> bleRadio_;
  std::unique_ptr<RendezvousServer> rendezvous_[2];
  std::vector<std::unique_ptr<P2PDevice>> p2pDevices_;
  std::mutex p2pDevicesMutex_;
  std::unique_ptr<HttpsServer> providerServer_;
  SignInProviders signInProviders_;
  std::unique_ptr<CloudAccounts> accounts_;
  std::unique_ptr<CloudDevices> cloudDevices_;
  std::unique_ptr<CloudFriends> friends_;
  std::unique_ptr<CloudShares> shares_;
  std::unique_ptr<CloudRegistration> registration_;
  std::unique_ptr<CloudOnboarding> onboarding_;
  std::unique_ptr<CloudPushTokens> pushTokens_;
  std::unique_ptr<PushServer> pushServer_;
  std::unique_ptr<CloudEvents> cloudEvents_;
  std::unique_ptr<DeviceSettingsServer> deviceSettings_;
  std::unique_ptr<ClipServer> clips_;
  std::unique_ptr<DoorbellPresses> presses_;
  std::unique_ptr<LockKeyStore> lockKeys_;
  std::unique_ptr<HelpServer> helpServer_;
};

}  // namespace devsim
