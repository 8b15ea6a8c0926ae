// devsim: the simulated cloud, relay, rendezvous servers and devices, for the demo and for
// trying the app by hand. Runs until interrupted.
#include <QCoreApplication>
#include <QUrl>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cloud_accounts.h"
#include "platform/config.h"
#include "world.h"

namespace {

void printHelp() {
  std::cout << "usage: devsim [--cloud-port N] [--announce] [--p2p-device UID]...\n"
               "Runs the simulated world until interrupted (Ctrl-C), printing each service's\n"
               "address. Addresses and the CA file come from the app's config file\n"
               "(PORCHLIGHT_CONFIG, or config.json in the app's config folder).\n"
               "  --cloud-port N   serve the cloud on port N instead of the configured one\n"
               "  --announce       the provisioned device sends its configuration reply to the\n"
               "                   configured reply port every 2 s\n"
               "  --p2p-device UID a device that serves P2P sessions (echoing what it gets);\n"
               "                   by default the config key \"p2pDeviceUid\"\n"
               "  --help           this text\n"
               "Demo account: user name \""
            << devsim::CloudAccounts::kDemoUser << "\", password \""
            << devsim::CloudAccounts::kDemoPassword << "\".\n";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("porchlight");
  const auto config = platform::Config::get();
  devsim::World::Options options;
  const QUrl cloud(QString::fromStdString(config.cloudBaseUrl));
  options.cloudHost = cloud.host().toStdString();
  options.cloudPort = static_cast<uint16_t>(cloud.port(6443));
  options.relayHost = config.relay.host;
  options.relayPort = config.relay.port;
  options.lanPort = config.lanPort;
  options.udpCommandPort = config.udpCommandPort;
  options.sdCardPort = config.sdCardPort;
  options.rendezvous1 = config.rendezvous1;
  options.rendezvous2 = config.rendezvous2;
  bool announce = false;
  options.providerPort =
      static_cast<uint16_t>(QUrl(QString::fromStdString(config.wechatApiUrl)).port(6444));
  std::vector<std::string> p2pDevices;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help")) {
      printHelp();
      return 0;
    } else if (!std::strcmp(argv[i], "--cloud-port") && i + 1 < argc) {
      options.cloudPort = static_cast<uint16_t>(std::stoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--p2p-device") && i + 1 < argc) {
      p2pDevices.emplace_back(argv[++i]);
    } else if (!std::strcmp(argv[i], "--announce")) {
      announce = true;
    } else {
      std::cerr << "devsim: unknown argument " << argv[i] << "\n";
      printHelp();
      return 2;
    }
  }

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before any service thread starts

  devsim::World world(options);
  try {
    world.start();
  } catch (const std::exception& e) {
    std::cerr << "devsim: cannot start: " << e.what() << "\n";
    return 1;
  }
  std::cout << "cloud  " << world.cloudBaseUrl() << " (CA " << world.caFile() << ")" << std::endl;
  std::cout << "relay  " << options.relayHost << ":" << world.relayPort() << std::endl;
  std::cout << "lan    " << options.lanHost << ":" << world.options().lanPort
            << " (TCP), UDP :" << world.options().udpCommandPort << ", device "
            << options.lanDeviceUid << std::endl;
  std::cout << "sdcard " << options.sdCardHost << ":" << world.sdCard().port() << " (files in "
            << world.sdCard().folder() << ")" << std::endl;
  std::cout << "rendezvous " << options.rendezvous1.host << ":"
            << world.rendezvous1().endpoint().port << " and " << options.rendezvous2.host << ":"
            << world.rendezvous2().endpoint().port << " (each also a relay)" << std::endl;
  if (p2pDevices.empty()) p2pDevices.push_back(config.text("p2pDeviceUid", "PLDEVSIMDOORBELL0001"));
  const std::string relayToken = config.text("relayDeviceToken", "devsim-device-token");
  for (const auto& uid : p2pDevices) {
    try {
      world.addP2PDevice({uid});
    } catch (const std::exception& e) {
      std::cerr << "devsim: " << e.what() << "\n";
      return 1;
    }
    // The same device is reachable through the relay with the configured access token.
    world.devices().add(uid, relayToken);
    std::cout << "p2p device " << uid << " serving P2P from 127.0.0.1, relay token \"" << relayToken
              << "\"" << std::endl;
  }
  if (announce) {
    world.provisionedDevice().startAnnouncing("127.0.0.1", config.configReplyPort, 2000);
    std::cout << "device " << world.provisionedDevice().uid()
              << " announces to 127.0.0.1:" << config.configReplyPort << std::endl;
  }
  std::cout << "devices " << world.cloudDevices().devices().size() << " in the cloud, demo user \""
            << devsim::CloudAccounts::kDemoUser << "\" owns 3 and has 1 shared (second user \""
            << devsim::CloudDevices::kNeighbourUser << "\", password \""
            << devsim::CloudDevices::kNeighbourPassword << "\")" << std::endl;
  std::cout << "sign-in providers " << world.providerBaseUrl() << " (demo user \""
            << devsim::CloudAccounts::kDemoUser << "\")" << std::endl;

  int sig = 0;
  sigwait(&stopSignals, &sig);
  std::cout << "devsim: stopping" << std::endl;
  world.stop();
  return 0;
}
