// linkctl: opens a P2P session (and, given a token, a relay session) to one device and prints
// what happens on it with the throughput, for looking at a device by hand.
#include <QCoreApplication>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/access_data.h"
#include "link/kcp_channel.h"
#include "link/p2p_channel_interface.h"
#include "link/p2p_datagram.h"
#include "link/p2p_helper.h"
#include "platform/config.h"
#include "wire/command.h"

namespace {

std::atomic<bool> interrupted{false};
std::atomic<long> rawDatagrams{0};
std::atomic<long> relayBytes{0};

// How far the relay session has got, for leaving only once it has said how it ended.
std::mutex relayMutex;
std::condition_variable relayChanged;
bool relayAnswered = false;  // the registration was answered, or the session ended before
bool relayEnded = false;     // the session's last report has been printed
constexpr auto kRelayWait = std::chrono::seconds(5);

void printHelp() {
  std::cout << "usage: linkctl [--uid UID] [--seconds N] [--size BYTES] [--token TOKEN]\n"
               "Opens a P2P session to a device through the configured rendezvous servers,\n"
               "sends stream messages of BYTES bytes on channel 2 (a device that echoes them\n"
               "sends them back) and prints the link each second until N seconds have passed\n"
               "or Ctrl-C. The uid defaults to the config key \"p2pDeviceUid\".\n"
               "  --token TOKEN   also open the relay session with this access token, ask it\n"
               "                  for the stream and print its events\n";
}

// A stream message must fit the channel's 255 segments, header included.
constexpr std::size_t kMaxMessage =
    devlink::IKCP_MAX_FRAGMENTS * (devlink::IKCP_MTU_DEF - devlink::IKCP_OVERHEAD) -
    devlink::Command::kSize;

template <class T>
bool readNumber(const char* text, T lowest, T highest, T& value) {
  T parsed{};
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, parsed);
  if (error != std::errc() || at != end || parsed < lowest || parsed > highest) return false;
  value = parsed;
  return true;
}

int badValue(const char* option, const char* text) {
  std::cerr << "linkctl: " << option << " needs a whole number in range, not \"" << text << "\"\n";
  return 2;
}

const char* linkName(int type) {
  switch (type) {
    case devlink::P2PLinkLocal:
      return "local";
    case devlink::P2PLinkPublic:
      return "public";
    case devlink::P2PLinkRelay:
      return "relay";
    default:
      return "closed";
  }
}

void noteRelayEvent(const devlink::LinkEvent& event) {
  // The server's 23 and 27 end the session as its own failures do.
  const bool ends = event.message ? event.code == devlink::CommandCodeSessionEnded ||
                                        event.code == devlink::CommandCodeSessionReset
                                  : event.code != devlink::RelayEventRegistered;
  if (!ends && event.message) return;
  {
    std::lock_guard lock(relayMutex);
    relayAnswered = true;
    relayEnded = relayEnded || ends;
  }
  relayChanged.notify_all();
}

// A whole line in one write: the relay's thread prints while main and the P2P library print,
// and a line written in pieces came out with another's text inside it.
void sayLine(const std::string& line) { std::cout << line + '\n' << std::flush; }

void openRelay(const std::string& uid, const std::string& token) {
  auto& relay = devlink::AccessData::getInstance();
  relay.init(uid, token, [](const devlink::LinkEvent& event) {
    if (event.message) {
      relayBytes += event.len();
      if (event.code != devlink::CommandCodeRelayH264Frame &&
          event.code != devlink::CommandCodeRelayAACFrame) {
        sayLine("relay: message " + std::to_string(event.code) + " (" +
                std::to_string(event.len()) + " bytes)");
      }
    } else {
      sayLine("relay: event " + std::to_string(event.code));
      // Registered: ask for the stream, so the relay's answers and frames show.
      if (event.code == devlink::RelayEventRegistered) {
        sayLine("relay: start stream " +
                std::to_string(devlink::AccessData::getInstance().startAV()));
      }
    }
    noteRelayEvent(event);
  });
  relay.start();
}

// Waits up to kRelayWait for `flag`, or until Ctrl-C; false when it did not come.
bool waitForRelay(std::unique_lock<std::mutex>& lock, const bool& flag) {
  const auto until = std::chrono::steady_clock::now() + kRelayWait;
  while (!flag && !interrupted && std::chrono::steady_clock::now() < until) {
    relayChanged.wait_for(lock, std::chrono::milliseconds(100));
  }
  return flag;
}

// Ends the relay session as it would end on its own: the relay's answer to the registration
// is waited for, then the session is stopped and its last report waited for. Leaving earlier
// would drop the report of an answer already read, a refusal above all.
void closeRelay() {
  std::unique_lock lock(relayMutex);
  if (!waitForRelay(lock, relayAnswered)) {
    sayLine("relay: no answer to the registration");
  }
  lock.unlock();
  devlink::AccessData::getInstance().stop();
  lock.lock();
  if (!waitForRelay(lock, relayEnded)) sayLine("relay: no last report");
}

// The P2P session for `seconds`, or until Ctrl-C; the exit status.
int watchP2P(const std::string& uid, int seconds, std::size_t size, bool withRelay) {
  const auto servers = devlink::P2PHelper::serverList();
  sayLine("p2p: servers " + servers);
  if (devlink::P2P_Init(servers.c_str()) != 0) {
    std::cerr << "linkctl: the server list is not usable" << std::endl;
    return 1;
  }
  devlink::P2P_Unreliable([](const char*, int, void*) {
    ++rawDatagrams;
    return 0;
  });
  sayLine("p2p: connecting to " + uid);
  const auto began = std::chrono::steady_clock::now();
  const int result = devlink::P2P_Connect(uid.c_str());
  const auto connectMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - began)
                             .count();
  if (result != 0) {
    sayLine("p2p: connect failed " + std::to_string(result) + " after " +
            std::to_string(connectMs) + " ms");
    return 1;
  }
  int type = devlink::P2P_GetType(0);
  sayLine("p2p: connected in " + std::to_string(connectMs) + " ms over the " + linkName(type) +
          " link");

  const std::vector<uint8_t> message =
      devlink::encodeMessage(devlink::CommandCodeRelayH264Frame, std::vector<uint8_t>(size, 0x5a));
  std::vector<char> buffer(devlink::IKCP_MAX_FRAGMENTS * 1376);
  long sent = 0, received = 0, lastSent = 0, lastReceived = 0;
  auto nextReport = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (int elapsed = 0; elapsed < seconds && !interrupted;) {
    if (devlink::P2P_Write(0, devlink::P2PChannelKcp2,
                           reinterpret_cast<const char*>(message.data()),
                           static_cast<unsigned>(message.size())) == 0) {
      sent += static_cast<long>(message.size());
    }
    for (int n; (n = devlink::P2P_Read(0, devlink::P2PChannelKcp2, buffer.data(),
                                       static_cast<int>(buffer.size()), 2)) > 0;) {
      received += n;
    }
    if (std::chrono::steady_clock::now() < nextReport) continue;
    nextReport += std::chrono::seconds(1);
    ++elapsed;
    const int now = devlink::P2P_GetType(0);
    if (now != type) {
      sayLine(std::string("p2p: link is now ") + linkName(now));
      type = now;
      if (now == -1) break;
    }
    sayLine(std::string("p2p: ") + linkName(type) + ", delay " +
            std::to_string(devlink::P2P_GetDelayMs(0)) + " ms, sent " +
            std::to_string((sent - lastSent) / 1024) + " KB/s, received " +
            std::to_string((received - lastReceived) / 1024) + " KB/s, raw datagrams " +
            std::to_string(rawDatagrams.load()) +
            (withRelay ? ", relay bytes " + std::to_string(relayBytes.load()) : ""));
    lastSent = sent;
    lastReceived = received;
  }
  sayLine("p2p: close " + std::to_string(devlink::P2P_Close(0)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("porchlight");
  const auto config = platform::Config::get();
  std::string uid = config.text("p2pDeviceUid", "PLDEVSIMDOORBELL0001");
  std::string token;
  int seconds = 10;
  std::size_t size = 4000;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--help")) {
      printHelp();
      return 0;
    } else if (!std::strcmp(argv[i], "--uid") && hasValue) {
      uid = argv[++i];
    } else if (!std::strcmp(argv[i], "--seconds") && hasValue) {
      if (!readNumber(argv[++i], 1, 86400, seconds)) return badValue("--seconds", argv[i]);
    } else if (!std::strcmp(argv[i], "--size") && hasValue) {
      if (!readNumber<std::size_t>(argv[++i], 1, kMaxMessage, size))
        return badValue("--size", argv[i]);
    } else if (!std::strcmp(argv[i], "--token") && hasValue) {
      token = argv[++i];
    } else {
      std::cerr << "linkctl: unknown argument " << argv[i] << "\n";
      printHelp();
      return 2;
    }
  }
  std::signal(SIGINT, [](int) { interrupted = true; });

  if (!token.empty()) openRelay(uid, token);
  const int result = watchP2P(uid, seconds, size, !token.empty());
  if (!token.empty()) closeRelay();
  return result;
}
