/*
 * Assembles the simulated cloud, relay, devices and helper servers and points the app's
 * configuration at them. The constructor builds the parts and ties them together with callbacks
 * that capture this; start() gives the servers their ports and writes the real numbers back into
 * options_; applyToConfig() turns those options into the app's settings. The order is therefore
 * construct, start(), applyToConfig(), as URLs read before start() carry the ports as first given.
 * p2pDevices_ is reached from callbacks as well as from callers, so it is touched under
 * p2pDevicesMutex_.
 */
#include "world.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "clip_server.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_events.h"
#include "cloud_friends.h"
#include "cloud_onboarding.h"
#include "cloud_push_tokens.h"
#include "cloud_registration.h"
#include "cloud_shares.h"
#include "device_settings_server.h"
#include "doorbell_press.h"
#include "help_server.h"
#include "lan_device.h"
#include "lock_key_store.h"
#include "platform/config.h"
#include "platform/paths.h"
#include "provisioned_device.h"
#include "push_server.h"
#include "relay_server.h"
#include "rendezvous_server.h"
#include "sd_card_server.h"
#include "udp_command_responder.h"

namespace devsim {

namespace {

// A new card holds a few recordings, so a fresh world has something to list and fetch.
void seedCard(const std::string& folder) {
  // An existing folder is left as it is, so files changed or deleted on the card stay that way in
  // the next world that uses it.
  if (std::filesystem::exists(folder)) return;
  std::filesystem::create_directories(folder);
  const char* names[] = {"20261212_080000.mp4", "20261212_081500.mp4", "20261212_093000.jpg"};
  for (size_t i = 0; i < std::size(names); ++i) {
    std::ofstream out(std::filesystem::path(folder) / names[i], std::ios::binary);
    // Each file differs in size and content: 100,000 bytes of 'a', 200,000 of 'b' and 300,000 of
    // 'c'. They are filler, not playable media.
    out << std::string((i + 1) * 100000, static_cast<char>('a' + i));
  }
}

// One certificate set per address list for the whole process. The app's HTTP client keeps a
// connection per host and port with the CA it was opened with, and a later world drawing a
// port an earlier one had would otherwise not be trusted over it.
CertificateSet certificatesFor(const std::vector<std::string>& addresses) {
  static std::mutex mutex;
  static std::map<std::vector<std::string>, CertificateSet> made;
  // Held over both the lookup and the making, so two worlds built at once cannot end up with
  // different sets for the same addresses.
  std::lock_guard lock(mutex);
  auto it = made.find(addresses);
  if (it == made.end())
    it = made.emplace(addresses, makeCertificates("devsim", addresses, {"localhost"})).first;
  return it->second;
}

}  // namespace

// Binds a socket to port 0, reads back the port the system chose and closes the socket again.
// Nothing reserves the port for the caller after that.
uint16_t freeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) throw std::runtime_error("no UDP socket to find a free port with");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  socklen_t length = sizeof address;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  // Checked only after the close, so the descriptor is released on the failing path as well.
  if (!bound) throw std::runtime_error("no free UDP port");
  return ntohs(address.sin_port);
}

// Members are built in order of dependence: accounts_ before the services that take it,
// cloudDevices_ before the loops over its devices. Ports are not settled until start(), so
// services that hand out cloud URLs receive a function that builds the address when it is called.
World::World(Options options) : options_(std::move(options)) {
  if (options_.caFile.empty()) options_.caFile = platform::Config::get().cloudCaFile;
  // The cloud's own address too when it serves elsewhere (a benchmark's second network).
  std::vector<std::string> addresses{"127.0.0.1"};
  in_addr parsed{};
  // inet_pton() lets through only a numeric IPv4 address. A host given as "localhost" is not added
  // here, since the certificate already carries it as a name.
  if (options_.cloudHost != addresses.front() &&
      ::inet_pton(AF_INET, options_.cloudHost.c_str(), &parsed) == 1) {
    addresses.push_back(options_.cloudHost);
  }
  certificates_ = certificatesFor(addresses);
  cloud_ = std::make_unique<HttpsServer>(certificates_.serverCertPem, certificates_.serverKeyPem);
  relay_ = std::make_unique<RelayServer>(devices_);
  // The LAN device and the UDP responder below share one uid, so both stand for the same device on
  // the local network.
  lan_ = std::make_unique<LanDevice>(devices_.add(options_.lanDeviceUid, options_.lanDeviceToken));
  udp_ = std::make_unique<UdpCommandResponder>(options_.lanDeviceUid);
  if (options_.sdCardFolder.empty())
    options_.sdCardFolder = (platform::Paths::caches() + "/sdcard").toStdString();
  sdCard_ = std::make_unique<SdCardServer>(options_.sdCardFolder);
  provisioned_ = std::make_unique<ProvisionedDevice>(options_.provisionedUid);
  bleRadio_ = std::make_unique<BleRadio>();
  for (auto& server : rendezvous_) {
    server = std::make_unique<RendezvousServer>();
    // When an app asks a rendezvous server for a uid, the P2P devices with that uid are told the
    // app's address.
    server->setConnectRequestHook([this](const std::string& uid, const devlink::UdpEndpoint& from) {
      std::lock_guard lock(p2pDevicesMutex_);
      for (auto& device : p2pDevices_) {
        if (device->uid() == uid) device->clientAsked(from);
      }
      // clips_ is created further down in this constructor, after the hook is installed, hence the
      // check.
      if (clips_) clips_->clientAsked(uid);
    });
  }
  providerServer_ =
      std::make_unique<HttpsServer>(certificates_.serverCertPem, certificates_.serverKeyPem);
  signInProviders_.install(*providerServer_);
  accounts_ = std::make_unique<CloudAccounts>(signInProviders_);
  accounts_->install(*cloud_);
  cloudDevices_ = std::make_unique<CloudDevices>(*accounts_, devices_, options_.lanDeviceUid,
                                                 options_.devicePicture);
  cloudDevices_->install(*cloud_, [this] {
    return "https://" + options_.cloudHost + ":" + std::to_string(cloud_->port());
  });
  cloudEvents_ = std::make_unique<CloudEvents>(*accounts_, options_.eventSnapshot);
  cloudEvents_->install(*cloud_, [this] {
    return "https://" + options_.cloudHost + ":" + std::to_string(cloud_->port());
  });
  // The demo user has to exist as soon as accounts_ is built, because the lookup is dereferenced
  // here.
  cloudEvents_->seedDemo(accounts_->userNamed(CloudAccounts::kDemoUser)->id, options_.lanDeviceUid);
  clips_ = std::make_unique<ClipServer>(*this);
  for (const auto& device : cloudDevices_->devices()) clips_->install(device.uid);
  registration_ = std::make_unique<CloudRegistration>(*accounts_);
  registration_->install(*cloud_);
  onboarding_ = std::make_unique<CloudOnboarding>(*accounts_, *cloudDevices_);
  onboarding_->install(*cloud_);
  pushTokens_ = std::make_unique<CloudPushTokens>(*accounts_);
  helpServer_ = std::make_unique<HelpServer>();
  pushTokens_->install(*cloud_);
  pushServer_ =
      std::make_unique<PushServer>(certificates_.serverCertPem, certificates_.serverKeyPem);
  // The control route behind "devsim ctl push": the body is the payload, "kind" the channel.
  cloud_->route("POST", "/devsim/push/{user}", [this](const HttpRequest& r) {
    // Without a "kind" in the query the push goes out as "remote".
    auto kind = r.query.count("kind") ? r.query.at("kind") : std::string("remote");
    return push(r.params.at("user"), kind, r.body)
               ? HttpResponse::json(R"({"message":"success"})")
               : HttpResponse::json(R"({"message":"no token bound"})", 404);
  });
  // Friend pushes are sent without regard to whether a token was bound; the callback for shares
  // below passes that result back to its caller.
  friends_ = std::make_unique<CloudFriends>(
      *accounts_, [this](const std::string& user, const std::string& payload) {
        push(user, "remote", payload);
      });
  friends_->install(*cloud_);
  shares_ = std::make_unique<CloudShares>(
      *accounts_, *cloudDevices_, *friends_, devices_, options_.lanDeviceUid,
      [this](const std::string& user, const std::string& payload) {
        return push(user, "remote", payload);
      });
  shares_->install(*cloud_);
  // The control route behind "devsim ctl friend-request": FROM asks TO, by user name.
  cloud_->route("POST", "/devsim/friend-request/{from}/{to}", [this](const HttpRequest& r) {
    const auto from = accounts_->userNamed(r.params.at("from"));
    const auto to = accounts_->userNamed(r.params.at("to"));
    if (!from || !to) return HttpResponse::json(R"({"message":"no such user"})", 404);
    return HttpResponse::json(R"({"message":")" + friends_->request(from->id, to->id) + "\"}");
  });
  // Doorbell presses use the "voip" channel, unlike the friend and share notices.
  presses_ = std::make_unique<DoorbellPresses>(
      *accounts_, *cloudDevices_, [this](const std::string& user, const std::string& json) {
        return push(user, "voip", json);
      });
  presses_->install(*cloud_, [this] {
    return "https://" + options_.cloudHost + ":" + std::to_string(cloud_->port());
  });
  // The store has two ways out: JSON notices are pushed to the demo user, and binary payloads go
  // through the relay as message 125 for the lock.
  lockKeys_ = std::make_unique<LockKeyStore>(
      LockKeyStore::kSeededLock,
      [this](const std::string& json) { push(CloudAccounts::kDemoUser, "remote", json); },
      [this](std::vector<uint8_t> payload) {
        relay_->sendMessage(LockKeyStore::kSeededLock, 125, std::move(payload));
      });
  lockKeys_->seed();
  // The lock has to be in devices_ by now, since the result of find() is dereferenced.
  lockKeys_->install(*devices_.find(LockKeyStore::kSeededLock));
  // The control routes behind "devsim ctl lock-enrol|lock-add|lock-remove": a key changed at
  // the lock, pushed to its owner.
  cloud_->route("POST", "/devsim/lock/{uid}/{op}", [this](const HttpRequest& r) {
    if (r.params.at("uid") != LockKeyStore::kSeededLock)
      return HttpResponse::json(R"({"message":"no such lock"})", 404);
    // A missing parameter gives 0, and so does one that is not a number, because atoi() returns 0
    // for it.
    const auto number = [&](const char* key) {
      return r.query.count(key) ? std::atoi(r.query.at(key).c_str()) : 0;
    };
    const std::string& op = r.params.at("op");
    // Zero means refused throughout: an unknown op leaves it at 0, and the reply is then a 409.
    int id = 0;
    if (op == "enrol") {
      id = lockKeys_->enrol();
    } else if (op == "add") {
      const auto users = lockKeys_->users();
      // The empty loop looks for the lowest free id from 1 to 152. With 1, 2 and 4 taken it stops
      // at 3; with all taken it runs to 153, which the next check refuses.
      for (id = 1; id <= 152 && users.count(uint16_t(id)); ++id) {
      }
      if (id > 152 || !lockKeys_->addUser(uint16_t(id), uint8_t(number("kind")))) id = 0;
    } else if (op == "remove") {
      id = lockKeys_->removeUser(uint16_t(number("id"))) ? number("id") : 0;
    }
    return id ? HttpResponse::json(R"({"message":"success","user_id":)" + std::to_string(id) + "}")
              : HttpResponse::json(R"({"message":"refused"})", 409);
  });
  // The cloud's devices stream real pictures over P2P; on the relay only by switch.
  for (const auto& device : cloudDevices_->devices()) devices_.find(device.uid)->setStream({});
  deviceSettings_ = std::make_unique<DeviceSettingsServer>(
      devices_,
      [this](const std::string& uid) -> std::optional<DeviceSettingsServer::Zone> {
        // The zone is looked up in the cloud's device list at each call, not stored here; a uid
        // the cloud does not have gives nullopt.
        for (const auto& d : cloudDevices_->devices()) {
          if (d.uid == uid) return DeviceSettingsServer::Zone{d.synchro, d.timeZone};
        }
        return std::nullopt;
      },
      [this](const std::string& uid, int cmd, std::vector<uint8_t> payload) {
        relay_->sendMessage(uid, cmd, std::move(payload));
      });
  for (const auto& device : cloudDevices_->devices()) deviceSettings_->install(device.uid);
  {
    // One doorbell answers the record read with its mode byte alone.
    auto second = deviceSettings_->state(CloudDevices::kSecondDoorbell);
    second.modeOnly = true;
    // The state is read, changed in one flag and written back whole, which keeps the doorbell's
    // other settings.
    deviceSettings_->setState(CloudDevices::kSecondDoorbell, second);
  }
  // A stream request made over the relay also steers the P2P stream of the same device. Devices
  // added without a stream have no streamer, so that is checked first.
  relay_->setStreamHook([this](const std::string& uid, const StreamRequest& request) {
    std::lock_guard lock(p2pDevicesMutex_);
    for (auto& device : p2pDevices_) {
      if (device->uid() == uid && device->streamer()) device->streamer()->follow(request);
    }
  });
}

// Stops the servers while all members still exist, because their callbacks reach into this object
// and its parts.
World::~World() { stop(); }

// Each server returns the port it took, and that replaces the option, so a port given as 0 becomes
// a real number that the URL methods and applyToConfig() can use. The CA file is written first,
// before any server is up.
void World::start() {
  writePem(options_.caFile, certificates_.caPem);
  options_.cloudPort = cloud_->start(options_.cloudHost, options_.cloudPort);
  options_.relayPort = relay_->start(options_.relayHost, options_.relayPort);
  options_.lanPort = lan_->start(options_.lanHost, options_.lanPort);
  options_.udpCommandPort = udp_->start(options_.lanHost, options_.udpCommandPort);
  // The folder is filled before its server starts, so the first listing already finds the files.
  seedCard(options_.sdCardFolder);
  options_.sdCardPort = sdCard_->start(options_.sdCardHost, options_.sdCardPort);
  // Both rendezvous servers have to be up before the loop at the end, where addP2PDevice() reads
  // their endpoints.
  options_.rendezvous1.port =
      rendezvous_[0]->start(options_.rendezvous1.host, options_.rendezvous1.port);
  options_.rendezvous2.port =
      rendezvous_[1]->start(options_.rendezvous2.host, options_.rendezvous2.port);
  options_.providerPort = providerServer_->start(options_.cloudHost, options_.providerPort);
  options_.pushPort = pushServer_->start(options_.cloudHost, options_.pushPort);
  options_.bleRadioPort = bleRadio_->start("127.0.0.1", options_.bleRadioPort);
  options_.helpPort = helpServer_->start(options_.cloudHost, options_.helpPort);
  // No server started here takes this port; it is only chosen, then handed to the app through
  // applyToConfig().
  if (options_.configReplyPort == 0) options_.configReplyPort = freeUdpPort();
  bleRadio_->setOnJoined([this](const std::string& uid) { onboarding_->deviceJoined(uid); });
  for (const auto& device : cloudDevices_->devices()) {
    auto& p2p =
        addP2PDevice({device.uid, options_.p2pDeviceHost, false}, devices_.find(device.uid));
    // Tells the relay when pictures begin to flow over P2P, so that RelayStep::Streaming is
    // reached there as well. The uid is captured by value because the callback outlives this loop.
    p2p.streamer()->setOnFlowing(
        [this, uid = device.uid] { relay_->reached(uid, RelayStep::Streaming); });
  }
}

void World::stop() {
  // Clips and P2P devices stop first, while the rendezvous servers they were set up with still
  // run.
  clips_->stop();
  {
    std::lock_guard lock(p2pDevicesMutex_);
    // Stopped devices stay in the list, so pointers and references handed out earlier remain valid
    // until the world is destroyed.
    for (auto& device : p2pDevices_) device->stop();
  }
  for (auto& server : rendezvous_) server->stop();
  provisioned_->stopAnnouncing();
  sdCard_->stop();
  udp_->stop();
  lan_->stop();
  relay_->stop();
  cloud_->stop();
  providerServer_->stop();
  pushServer_->stop();
  bleRadio_->stop();
  helpServer_->stop();
}

// Plain http, unlike the cloud, provider and push addresses; the port is the real one once start()
// has run.
std::string World::helpUrl() const {
  return "http://" + options_.cloudHost + ":" + std::to_string(options_.helpPort) +
         "/rcode/index.html";
}

std::string World::pushUrl() const {
  return "wss://" + options_.cloudHost + ":" + std::to_string(options_.pushPort) + "/";
}

// Any kind but "voip" uses the user's remote token. False means that no token is bound for the
// channel; true means that the payload was handed to the push server, not that an app received it.
bool World::push(const std::string& username, const std::string& kind,
                 const std::string& payloadJson) {
  const auto binding = pushTokens_->bindingOf(username);
  const std::string& token = kind == "voip" ? binding.voip : binding.remote;
  if (token.empty()) return false;
  pushServer_->deliver(kind, token, payloadJson);
  return true;
}

std::string World::providerBaseUrl() const {
  return "https://" + options_.cloudHost + ":" + std::to_string(options_.providerPort) + "/";
}

// Needs start() to have run, as the device is given the rendezvous servers' endpoints when it is
// built. It is started before it joins the list, so the hooks never find one that is not running
// yet. The list holds pointers, so the returned reference survives later additions.
P2PDevice& World::addP2PDevice(P2PDevice::Options options,
                               std::shared_ptr<SimulatedDevice> streams) {
  auto device = std::make_unique<P2PDevice>(
      std::move(options),
      std::vector<devlink::UdpEndpoint>{rendezvous_[0]->endpoint(), rendezvous_[1]->endpoint()},
      std::move(streams));
  device->start();
  std::lock_guard lock(p2pDevicesMutex_);
  p2pDevices_.push_back(std::move(device));
  return *p2pDevices_.back();
}

// Returns null for an unknown uid. The lock covers the search only, not the caller's later use of
// the device.
P2PDevice* World::p2pDevice(const std::string& uid) {
  std::lock_guard lock(p2pDevicesMutex_);
  for (auto& device : p2pDevices_) {
    if (device->uid() == uid) return device.get();
  }
  return nullptr;
}

std::string World::cloudBaseUrl() const {
  return "https://" + options_.cloudHost + ":" + std::to_string(options_.cloudPort) + "/v1/api/";
}

// Starts from the current configuration and replaces only the values named here, so other settings
// are kept. Call it after start(), or the ports may still be 0.
void World::applyToConfig() const {
  auto values = platform::Config::get();
  values.cloudBaseUrl = cloudBaseUrl();
  values.cloudCaFile = options_.caFile;
  values.relay = {options_.relayHost, options_.relayPort};
  values.sdCardPort = options_.sdCardPort;
  values.lanPort = options_.lanPort;
  values.udpCommandPort = options_.udpCommandPort;
  values.configReplyPort = options_.configReplyPort;
  values.rendezvous1 = options_.rendezvous1;
  values.rendezvous2 = options_.rendezvous2;
  // Both sign-in providers are served by the one provider server, so they get the same address.
  values.wechatApiUrl = providerBaseUrl();
  values.facebookApiUrl = providerBaseUrl();
  // Trust is entered per host and port, so this CA is accepted for the provider and push servers
  // without being added for other hosts.
  values.trust[options_.cloudHost + ":" + std::to_string(options_.providerPort)] = options_.caFile;
  values.pushUrl = pushUrl();
  values.trust[options_.cloudHost + ":" + std::to_string(options_.pushPort)] = options_.caFile;
  values.extra["ble.radio"] = "127.0.0.1:" + std::to_string(options_.bleRadioPort);
  values.extra[platform::kHelpUrlKey] = helpUrl();
  // Selects the simulated camera backend along with the simulated radio above.
  values.extra["camera.backend"] = "sim";
  platform::Config::set(values);
}

}  // namespace devsim
