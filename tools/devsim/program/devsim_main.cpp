// devsim: the simulated cloud, relay, rendezvous servers and devices, for the demo and for
// trying the app by hand. Runs until interrupted.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "clip_maker.h"
#include "clip_server.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "cloud_onboarding.h"
#include "cloud_shares.h"
#include "device_picture.h"
#include "doorbell_press.h"
#include "platform/config.h"
#include "provisioned_device.h"
#include "recording_card.h"
#include "relay_server.h"
#include "rendezvous_server.h"
#include "sd_card_server.h"
#include "soft_ap_device.h"
#include "world.h"

namespace {

// How every device of the cloud misbehaves, as chosen on the command line.
struct DeviceSwitches {
  devsim::RelaySwitches relay;
  devsim::StreamSettings stream;
  // Left unset, this and tokenReply make apply() keep what the device already has; the other
  // stream, relay and delay values are written every time.
  std::optional<devsim::FaultSettings> p2p;
  std::optional<devsim::TokenReply> tokenReply;
  int tokenDelayMs = 0;
  bool lowPower = false;
  bool charging = false;
};

// Reads "STEP:CODE", so "ready:23" gives P2PReady with code 23. An unknown step or a missing colon
// gives nothing, which main reports as an unknown argument. A code that is no number reads as 0,
// the value that drops the session.
std::optional<devsim::RelayFault> relayFault(const std::string& text) {
  static const std::map<std::string, devsim::RelayStep> steps{
      {"registered", devsim::RelayStep::Registered}, {"start", devsim::RelayStep::StartAV},
      {"answered", devsim::RelayStep::Answered},     {"ready", devsim::RelayStep::P2PReady},
      {"streaming", devsim::RelayStep::Streaming},   {"stop", devsim::RelayStep::StopAV}};
  const auto colon = text.find(':');
  // Without a colon this looks up the whole text, so a bare step name is found here and turned
  // away only by the colon check below.
  auto step = steps.find(text.substr(0, colon));
  if (colon == std::string::npos || step == steps.end()) return std::nullopt;
  return devsim::RelayFault{step->second, std::atoi(text.c_str() + colon + 1)};
}

// An unknown word gives nothing, so the option loop in main rejects it instead of falling back to
// a normal reply.
std::optional<devsim::TokenReply> tokenReply(const std::string& text) {
  static const std::map<std::string, devsim::TokenReply> kinds{
      {"wrong-mime", devsim::TokenReply::WrongMime},
      {"not-json", devsim::TokenReply::NotJson},
      {"no-token", devsim::TokenReply::NoToken},
      {"no-message", devsim::TokenReply::NoMessage},
      {"refused", devsim::TokenReply::Refused}};
  auto it = kinds.find(text);
  return it == kinds.end() ? std::nullopt : std::optional(it->second);
}

// Runs once the world has started. It expects each listed device to have a P2P device with a
// streamer and a simulated device, since it uses those pointers directly.
void apply(devsim::World& world, const DeviceSwitches& switches) {
  for (const auto& device : world.cloudDevices().devices()) {
    world.relay().setSwitches(device.uid, switches.relay);
    auto* p2p = world.p2pDevice(device.uid);
    p2p->streamer()->setSettings(switches.stream);
    if (switches.p2p) p2p->faults().set(*switches.p2p);
    if (switches.tokenReply) world.cloudDevices().setTokenReply(device.uid, *switches.tokenReply);
    world.cloudDevices().setTokenDelay(device.uid, switches.tokenDelayMs);
    auto simulated = world.devices().find(device.uid);
    simulated->setLowPower(switches.lowPower);
    // A level of -1 is how a battery reply says charging; without the switch the device keeps the
    // level it has.
    if (switches.charging) simulated->setBatteryLevel(-1);
  }
}

// Posts `body` to one of the running world's control routes and prints the answer.
int postControl(const platform::ConfigValues& config, const QString& path, const QString& query,
                const QByteArray& body) {
  // Only the scheme, host and port of the configured base URL are kept; the path and query are
  // replaced, so a path in the config has no effect here.
  QUrl url(QString::fromStdString(config.cloudBaseUrl));
  url.setPath(path);
  url.setQuery(query);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  // The configured CA file takes the place of the system's certificates for this request, so the
  // world's own certificate is accepted and one that does not lead to that CA fails.
  ssl.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(config.cloudCaFile)));
  request.setSslConfiguration(ssl);
  QNetworkAccessManager network;
  QNetworkReply* reply = network.post(request, body);
  // The post only starts the request. This local loop carries it out and ends on finished, which
  // also comes on failure, so the reply is complete when it is read.
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // The body is printed even when the request failed, as it may say why.
  std::cout << reply->readAll().toStdString() << std::endl;
  const bool ok = reply->error() == QNetworkReply::NoError;
  if (!ok) std::cerr << "devsim: " << reply->errorString().toStdString() << "\n";
  reply->deleteLater();
  // 1 means the request failed; the commands below return 2 for wrong usage without contacting the
  // world.
  return ok ? 0 : 1;
}

// "devsim ctl push [--voip] USER JSON": hands a push to the running world's push service
// through the cloud's control route.
int controlPush(int argc, char** argv, const platform::ConfigValues& config) {
  // Arguments 0 to 2 are the program, "ctl" and "push", so the command's own start at 3.
  int i = 3;
  const bool voip = i < argc && !std::strcmp(argv[i], "--voip");
  if (voip) ++i;
  // Exactly the user and the JSON must be left: five arguments in all, or six with --voip. JSON
  // that the shell has split at its spaces is refused here.
  if (i + 2 != argc) {
    std::cerr << "usage: devsim ctl push [--voip] USER JSON\n";
    return 2;
  }
  // The user goes in the path and the kind in the query, while the JSON is sent as given, without
  // being parsed on this side.
  return postControl(config, "/devsim/push/" + QString::fromUtf8(argv[i]),
                     voip ? "kind=voip" : "kind=remote", QByteArray(argv[i + 1]));
}

// "devsim ctl friend-request FROM TO": the user FROM asks TO to be friends, as the app would.
int controlFriendRequest(int argc, char** argv, const platform::ConfigValues& config) {
  if (argc != 5) {
    std::cerr << "usage: devsim ctl friend-request FROM TO\n";
    return 2;
  }
  // Both names travel in the path; the query and the body stay empty.
  return postControl(
      config,
      "/devsim/friend-request/" + QString::fromUtf8(argv[3]) + "/" + QString::fromUtf8(argv[4]), {},
      {});
}

// "devsim ctl press UID": someone presses the running world's doorbell.
int controlPress(int argc, char** argv, const platform::ConfigValues& config) {
  if (argc != 4) {
    std::cerr << "usage: devsim ctl press UID\n";
    return 2;
  }
  return postControl(config, "/devsim/press/" + QString::fromUtf8(argv[3]), {}, {});
}

// devsim make-clip OUT [--seconds S] [--size WxH] [--fps N] [--mov] [--no-sound] [--clockwise D]
int makeClipFile(int argc, char** argv) {
  // Only the output path is required, as the options start from the defaults of ClipOptions.
  if (argc < 3) {
    std::cerr << "usage: devsim make-clip OUT [--seconds S] [--size WxH] [--fps N] [--mov]\n"
                 "                        [--no-sound] [--clockwise DEGREES]\n";
    return 2;
  }
  devsim::ClipOptions options;
  for (int i = 3; i < argc; ++i) {
    // An option that needs a value but comes last matches no branch below and ends up reported as
    // unknown.
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--seconds") && hasValue) {
      options.seconds = std::stod(argv[++i]);
    } else if (!std::strcmp(argv[i], "--size") && hasValue &&
               std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height) == 2) {
      // The condition has already read the value into the options, so "640x480" has set width 640
      // and height 480 and only needs stepping over. A size without both numbers falls through to
      // the unknown option.
      ++i;
    } else if (!std::strcmp(argv[i], "--fps") && hasValue) {
      options.fps = std::stoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--clockwise") && hasValue) {
      options.clockwise = std::stoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--mov")) {
      options.mov = true;
    } else if (!std::strcmp(argv[i], "--no-sound")) {
      // A tone of 0 Hz is how a clip without sound is asked for.
      options.toneHz = 0;
    } else {
      std::cerr << "devsim make-clip: unknown option " << argv[i] << "\n";
      return 2;
    }
  }
  QFile out(QString::fromLocal8Bit(argv[2]));
  // Made before the file is opened, so an existing file is not truncated when making the clip
  // throws.
  const std::string clip = devsim::makeClip(options);
  // A short write counts as a failure too, so a partly written clip does not end with exit code 0.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(clip.data(), qint64(clip.size())) != qint64(clip.size())) {
    std::cerr << "devsim make-clip: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

// "devsim ctl lock-enrol UID", "lock-add UID KIND", "lock-remove UID ID": a key user enrolled,
// added (KIND the key-type bits) or removed at the lock, pushed to its owner.
int controlLock(int argc, char** argv, const platform::ConfigValues& config) {
  // main comes here only when this argument begins with "lock-", so skipping the prefix stays
  // inside the string; "lock-enrol" leaves "enrol".
  const std::string op = argv[2] + std::strlen("lock-");
  // Enrolling takes just the UID, the other two one value more. An unknown operation also counts
  // as 5 here and is refused by the name check that follows.
  const int wanted = op == "enrol" ? 4 : 5;
  if (argc != wanted || (op != "enrol" && op != "add" && op != "remove")) {
    std::cerr << "usage: devsim ctl lock-enrol UID | lock-add UID KIND | lock-remove UID ID\n";
    return 2;
  }
  QString query;
  if (op == "add") query = "kind=" + QString::fromUtf8(argv[4]);
  if (op == "remove") query = "id=" + QString::fromUtf8(argv[4]);
  // The operation ends the path and its value is the query: "lock-remove UID 16" posts to
  // /devsim/lock/UID/remove with id=16, and an enrolment has no query.
  return postControl(
      config, "/devsim/lock/" + QString::fromUtf8(argv[3]) + "/" + QString::fromStdString(op),
      query, {});
}

// The Bluetooth choices of the command line, starting from a radio that is on and has no camera.
// main fills it in and apply() hands it to the radio after the start.
struct BleSwitches {
  int cameras = 0;
  int pieceSize = 20;
  bool junk = false;
  devsim::BleRadio::DropAt dropAt = devsim::BleRadio::DropAt::Never;
  bool silent = false;
  bool notifies = true;
  // Taken from the camera's own options, so leaving --ble-answer-delay out changes nothing.
  int answerDelayMs = devsim::BleCameraOptions().answerDelayMs;
  std::string rename;
  // The state for a radio that is on; --ble-adapter puts one of the values of bleAdapter() in its
  // place.
  int adapter = 5;
};

// An unknown step gives nothing rather than Never, so a misspelt one is reported instead of
// quietly dropping no link.
std::optional<devsim::BleRadio::DropAt> bleDrop(const char* step) {
  if (!std::strcmp(step, "ready")) return devsim::BleRadio::DropAt::OnReady;
  if (!std::strcmp(step, "list")) return devsim::BleRadio::DropAt::OnListRequest;
  if (!std::strcmp(step, "configure")) return devsim::BleRadio::DropAt::OnConfigure;
  return std::nullopt;
}

// 0 is no adapter state but the mark of an unknown word: main uses the result as a condition, so a
// real state must not be given the value 0.
int bleAdapter(const char* state) {
  if (!std::strcmp(state, "off")) return 4;
  if (!std::strcmp(state, "missing")) return 2;
  if (!std::strcmp(state, "refused")) return 3;
  return 0;
}

// Sets what holds for the whole radio first, then adds the cameras, which all share the notify and
// delay choices and differ only in their number.
void apply(devsim::BleRadio& radio, const BleSwitches& ble) {
  radio.setPieceSize(ble.pieceSize);
  radio.setJunk(ble.junk);
  radio.setDropAt(ble.dropAt);
  radio.setSilent(ble.silent);
  radio.setAdapterState(ble.adapter);
  for (int i = 1; i <= ble.cameras; ++i) {
    devsim::BleCameraOptions camera;
    // The number is appended as it is, so camera 2 ends in 02 and is named CAM-0002. The fixed
    // texts leave room for one digit; the options of main ask for at most two cameras.
    camera.identifier = "5C:F8:21:00:00:0" + std::to_string(i);
    camera.name = "CAM-000" + std::to_string(i);
    camera.uid = "PLBLECAMERA00000000" + std::to_string(i);
    camera.notifies = ble.notifies;
    camera.answerDelayMs = ble.answerDelayMs;
    radio.addCamera(camera);
  }
  // This is the identifier the loop gives camera 1, so the two must change together. The delay is
  // in milliseconds, the 30 s of the help text.
  if (!ble.rename.empty()) radio.renameCamera("5C:F8:21:00:00:01", ble.rename, 30000);
}

// Written by hand apart from the demo account, so an option added to the loop in main, or a
// changed default, has to be entered here too.
void printHelp() {
  std::cout << "usage: devsim [--cloud-port N] [--announce] [--p2p-device UID]... [switches]\n"
               "Runs the simulated world until interrupted (Ctrl-C), printing each service's\n"
               "address. Addresses and the CA file come from the app's config file\n"
               "(PORCHLIGHT_CONFIG, or config.json in the app's config folder).\n"
               "  --cloud-port N   serve the cloud on port N instead of the configured one\n"
               "  --announce       the provisioned device sends its configuration reply to the\n"
               "                   configured reply port every 2 s\n"
               "  --p2p-device UID a device that serves P2P sessions (echoing what it gets);\n"
               "                   by default the config key \"p2pDeviceUid\"\n"
               "  --help           this text\n"
               "  ctl push [--voip] USER JSON   (to a running devsim) pushes JSON to the\n"
               "                   tokens USER bound, as a remote push or a VoIP one\n"
               "  ctl friend-request FROM TO   (to a running devsim) user FROM asks user TO\n"
               "                   to be friends; TO gets the friend-request push\n"
               "  ctl press UID    (to a running devsim) someone presses the doorbell UID: a\n"
               "                   VoIP push to its owner and everyone it is shared with\n"
               "  --press-every S  the demo doorbell is pressed every S seconds\n"
               "  --press-twice    every press is pushed twice (the same call id)\n"
               "  --many-devices N the demo user owns N more devices, listed as short rows\n"
               "  ctl lock-enrol UID | lock-add UID KIND | lock-remove UID ID   (to a running\n"
               "                   devsim) a key user enrolled, added or removed at the lock\n"
               "Switches, for every device of the cloud (each streams its picture and sound\n"
               "over P2P between the relay's start and stop of the stream):\n"
               "  --refuse-registration    the relay refuses every registration\n"
               "  --refuse-as-busy         refusals are 10002 with 16 bytes, left open\n"
               "  --no-p2p-ready           the relay sends no 9 after 22\n"
               "  --busy NAME              the relay answers the start with 10002 naming NAME\n"
               "  --relay-frames           whole frames on the relay after the start\n"
               "  --relay-fault STEP:CODE  once per device, at STEP (registered, start,\n"
               "                           answered, ready, streaming, stop) the relay drops\n"
               "                           the session (CODE 0) or sends CODE (23, 27)\n"
               "  --p2p blocked|lossy      no P2P datagram passes, or 10% are lost\n"
               "  --sound-on-raw           sound as raw P2P datagrams, not in the stream\n"
               "  --oversize-sound         sound blocks of 2,000 bytes\n"
               "  --token-reply KIND       wrong-mime, not-json, no-token, no-message, refused\n"
               "  --token-delay MS         token replies come MS later\n"
               "  --low-power              battery replies are empty\n"
               "  --charging               battery replies say -1\n"
               "Bluetooth LE radio (at the config key \"ble.radio\", default 127.0.0.1:15290):\n"
               "  --ble-camera             a camera CAM-0001 waits to be set up (home network\n"
               "                           \"home\", password \"secret\")\n"
               "  --ble-second-camera      and a second one, CAM-0002\n"
               "  --ble-piece N            notification values of N bytes (20)\n"
               "  --ble-junk               junk values before each answer\n"
               "  --ble-drop STEP          the camera drops the link at ready, list or configure\n"
               "  --ble-silent             the camera never answers the credentials\n"
               "  --ble-answer-delay MS    the camera answers the credentials MS later (300)\n"
               "  --ble-no-notify          the camera has no FFF4\n"
               "  --ble-rename NAME        the first camera is renamed NAME 30 s after the start\n"
               "  --ble-adapter STATE      off, missing or refused instead of on\n"
               "Demo account: user name \""
            << devsim::CloudAccounts::kDemoUser << "\", password \""
            << devsim::CloudAccounts::kDemoPassword << "\".\n";
}

}  // namespace

// Runs a one-off command and returns, or runs the world. For the world it fills the options from
// the config, lets the command line override them, blocks the stop signals, starts the services,
// applies the switches and prints the addresses, then waits for SIGINT or SIGTERM. The exit code
// is 0 after a normal stop, 1 when something cannot start and 2 for wrong arguments.
int main(int argc, char** argv) {
  // Has to exist before the control commands use Qt's network classes and event loop.
  QCoreApplication app(argc, argv);
  // Qt derives an application's own folders from this name, so it is set before the config is
  // loaded.
  QCoreApplication::setApplicationName("porchlight");
  const auto config = platform::Config::get();
  if (argc >= 2 && !std::strcmp(argv[1], "make-clip")) return makeClipFile(argc, argv);
  if (argc >= 3 && !std::strcmp(argv[1], "ctl") && !std::strcmp(argv[2], "push"))
    return controlPush(argc, argv, config);
  // Matches any word beginning with "lock-"; controlLock() sorts out which ones exist.
  if (argc >= 3 && !std::strcmp(argv[1], "ctl") && !std::strncmp(argv[2], "lock-", 5))
    return controlLock(argc, argv, config);
  if (argc >= 3 && !std::strcmp(argv[1], "ctl") && !std::strcmp(argv[2], "friend-request"))
    return controlFriendRequest(argc, argv, config);
  if (argc >= 3 && !std::strcmp(argv[1], "ctl") && !std::strcmp(argv[2], "press"))
    return controlPress(argc, argv, config);
  // An unknown ctl command gets past the checks above to the option loop, which rejects the word
  // "ctl" and exits with 2 before a world is made.
  devsim::World::Options options;
  const QUrl cloud(QString::fromStdString(config.cloudBaseUrl));
  options.cloudHost = cloud.host().toStdString();
  // 6443 is used only when the URL names no port; the push, provider and help ports below have
  // their own fallbacks in the same way.
  options.cloudPort = static_cast<uint16_t>(cloud.port(6443));
  options.relayHost = config.relay.host;
  options.relayPort = config.relay.port;
  options.lanPort = config.lanPort;
  options.udpCommandPort = config.udpCommandPort;
  options.sdCardPort = config.sdCardPort;
  options.configReplyPort = config.configReplyPort;
  options.rendezvous1 = config.rendezvous1;
  options.rendezvous2 = config.rendezvous2;
  options.devicePicture = devsim::devicePicturePng;
  options.eventSnapshot = devsim::eventSnapshotJpeg;
  bool announce = false;
  options.pushPort = static_cast<uint16_t>(QUrl(QString::fromStdString(config.pushUrl)).port(6445));
  options.providerPort =
      static_cast<uint16_t>(QUrl(QString::fromStdString(config.wechatApiUrl)).port(6444));
  options.helpPort = static_cast<uint16_t>(
      QUrl(QString::fromStdString(config.text(platform::kHelpUrlKey, platform::kDefaultHelpUrl)))
          .port(6446));
  std::vector<std::string> p2pDevices;
  DeviceSwitches switches;
  int pressEverySeconds = 0;
  bool pressTwice = false;
  int manyDevices = 0;
  BleSwitches ble;
  // Takes what follows the first colon, 15290 by default. A value without a colon, or with
  // something other than a number after it, gives 0.
  options.bleRadioPort = static_cast<uint16_t>(
      QString::fromStdString(config.text("ble.radio", "127.0.0.1:15290")).section(':', 1).toUInt());
  // Each branch that takes a value steps i over it. A missing or unacceptable value makes the
  // branch's condition false, so the option reaches the last branch, which prints the help and
  // exits with 2.
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--help")) {
      printHelp();
      return 0;
    } else if (!std::strcmp(argv[i], "--cloud-port") && i + 1 < argc) {
      options.cloudPort = static_cast<uint16_t>(std::stoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--p2p-device") && i + 1 < argc) {
      p2pDevices.emplace_back(argv[++i]);
    } else if (!std::strcmp(argv[i], "--announce")) {
      announce = true;
    } else if (!std::strcmp(argv[i], "--refuse-registration")) {
      switches.relay.refuseRegistration = true;
    } else if (!std::strcmp(argv[i], "--refuse-as-busy")) {
      // Changes only how a refusal looks; refuseRegistration stays as it is unless its own option
      // is given.
      switches.relay.refuseAsBusy = true;
    } else if (!std::strcmp(argv[i], "--no-p2p-ready")) {
      switches.relay.p2pReady = false;
    } else if (!std::strcmp(argv[i], "--busy") && hasValue) {
      switches.relay.busyPayload = devsim::RelayServer::busyPayload(argv[++i]);
    } else if (!std::strcmp(argv[i], "--relay-frames")) {
      switches.relay.relayFrames = true;
    } else if (!std::strcmp(argv[i], "--relay-fault") && hasValue &&
               (switches.relay.fault = relayFault(argv[i + 1]))) {
      // The condition has already stored the parsed fault, so only its text is left to skip. The
      // assignment there is meant: an empty result makes the condition false.
      ++i;
    } else if (!std::strcmp(argv[i], "--p2p") && hasValue &&
               (!std::strcmp(argv[i + 1], "blocked") || !std::strcmp(argv[i + 1], "lossy"))) {
      // The share of datagrams lost: all for "blocked", a tenth for "lossy". The condition has let
      // only these two words through, so the second needs no comparison.
      switches.p2p = devsim::FaultSettings{.drop = !std::strcmp(argv[++i], "blocked") ? 1.0 : 0.1};
    } else if (!std::strcmp(argv[i], "--sound-on-raw")) {
      switches.stream.soundOnRaw = true;
    } else if (!std::strcmp(argv[i], "--oversize-sound")) {
      switches.stream.oversizeSound = true;
    } else if (!std::strcmp(argv[i], "--token-reply") && hasValue &&
               (switches.tokenReply = tokenReply(argv[i + 1]))) {
      // Stored by the condition, as with the relay fault.
      ++i;
    } else if (!std::strcmp(argv[i], "--token-delay") && hasValue) {
      switches.tokenDelayMs = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--press-every") && hasValue) {
      // Kept at 1 or more, as 0 means that no presses were asked for; a value that is no number
      // therefore presses every second.
      pressEverySeconds = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--press-twice")) {
      pressTwice = true;
    } else if (!std::strcmp(argv[i], "--many-devices") && hasValue) {
      // A negative or unreadable number adds no devices.
      manyDevices = std::max(0, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--low-power")) {
      switches.lowPower = true;
    } else if (!std::strcmp(argv[i], "--charging")) {
      switches.charging = true;
    } else if (!std::strcmp(argv[i], "--ble-camera")) {
      // The larger value is kept, so this option does not take away the second camera when it
      // comes after --ble-second-camera.
      ble.cameras = std::max(ble.cameras, 1);
    } else if (!std::strcmp(argv[i], "--ble-second-camera")) {
      ble.cameras = 2;
    } else if (!std::strcmp(argv[i], "--ble-piece") && hasValue) {
      ble.pieceSize = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--ble-junk")) {
      ble.junk = true;
    } else if (!std::strcmp(argv[i], "--ble-drop") && hasValue && bleDrop(argv[i + 1])) {
      // The word is parsed once in the condition, to check it, and again here to store it; the
      // increment happens only now.
      ble.dropAt = *bleDrop(argv[++i]);
    } else if (!std::strcmp(argv[i], "--ble-silent")) {
      ble.silent = true;
    } else if (!std::strcmp(argv[i], "--ble-answer-delay") && hasValue) {
      ble.answerDelayMs = std::max(0, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--ble-no-notify")) {
      ble.notifies = false;
    } else if (!std::strcmp(argv[i], "--ble-rename") && hasValue) {
      ble.rename = argv[++i];
    } else if (!std::strcmp(argv[i], "--ble-adapter") && hasValue && bleAdapter(argv[i + 1])) {
      // Checked and then stored in the same two steps as --ble-drop, with 0 as the rejected
      // result.
      ble.adapter = bleAdapter(argv[++i]);
    } else {
      std::cerr << "devsim: unknown argument " << argv[i] << "\n";
      printHelp();
      return 2;
    }
  }

  // Threads inherit the signal mask of the one that starts them, so with these two blocked here no
  // service is interrupted by them. A Ctrl-C during the start stays pending until sigwait() near
  // the end of main takes it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before any service thread starts

  // Declared outside the try block, because the rest of main uses it after the start has
  // succeeded.
  devsim::World world(options);
  try {
    world.start();
    world.shares().seed();
    // The demo's devices keep two days of recordings, up to one still running.
    const auto nowUs = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    for (const auto& device : world.cloudDevices().devices()) {
      // A cloud device without a simulated one is passed over.
      if (auto simulated = world.devices().find(device.uid)) {
        simulated->setRecordings(devsim::demoRecordings(uint64_t(nowUs)));
      }
    }
    world.clips().seedDemoClips();
    // Comes after the loop above, so the devices added here get no demo recordings from it. The
    // demo account must exist by now, as the looked-up user is used directly.
    world.cloudDevices().addMany(world.accounts().userNamed(devsim::CloudAccounts::kDemoUser)->id,
                                 manyDevices);
  } catch (const std::exception& e) {
    std::cerr << "devsim: cannot start: " << e.what() << "\n";
    return 1;
  }
  // Both calls need the started world, whose devices and radio they change.
  apply(world, switches);
  apply(world.bleRadio(), ble);
  std::cout << "ble radio 127.0.0.1:" << world.bleRadio().port() << ", " << ble.cameras
            << " camera(s) waiting" << std::endl;
  std::cout << "cloud  " << world.cloudBaseUrl() << " (CA " << world.caFile() << ")" << std::endl;
  // Ports are mostly read back from the world and not from the options, because a port asked for
  // as 0 is known only once it is bound.
  std::cout << "relay  " << options.relayHost << ":" << world.relayPort() << std::endl;
  std::cout << "lan    " << options.lanHost << ":" << world.options().lanPort
            << " (TCP), UDP :" << world.options().udpCommandPort << ", device "
            << options.lanDeviceUid << std::endl;
  std::cout << "sdcard " << options.sdCardHost << ":" << world.sdCard().port() << " (files in "
            << world.sdCard().folder() << ")" << std::endl;
  std::cout << "rendezvous " << options.rendezvous1.host << ":"
            << world.rendezvous1().endpoint().port << " and " << options.rendezvous2.host << ":"
            << world.rendezvous2().endpoint().port << " (each also a relay)" << std::endl;
  // The configured device stands in only when the command line named none; one --p2p-device is
  // enough to leave it out.
  if (p2pDevices.empty()) p2pDevices.push_back(config.text("p2pDeviceUid", "PLDEVSIMDOORBELL0001"));
  const std::string relayToken = config.text("relayDeviceToken", "devsim-device-token");
  for (const auto& uid : p2pDevices) {
    if (world.p2pDevice(uid)) continue;  // a device of the cloud, streaming already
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
    // The last argument is the interval in milliseconds.
    world.provisionedDevice().startAnnouncing("127.0.0.1", config.configReplyPort, 2000);
    std::cout << "device " << world.provisionedDevice().uid()
              << " announces to 127.0.0.1:" << config.configReplyPort << std::endl;
  }
  // A new doorbell in hotspot mode for the app's set-up: its page on the configured hotspot
  // address, joining the simulated home network.
  devsim::SoftApDevice hotspot(
      {.uid = config.text("onboarding.demoDeviceUid", "PLDEMODOORBELL000001"),
       .host = config.text("onboarding.hotspotHost", "127.0.0.1"),
       .port = uint16_t(std::stoi(config.text("onboarding.hotspotPort", "8080"))),
       .homeSsid = config.text("onboarding.homeSsid", "Porchlight home"),
       .homePassword = config.text("onboarding.homePassword", "porchlight"),
       .replyPort = config.configReplyPort});
  // The UID is copied into the callback but the world is held by reference, which stays valid
  // because the hotspot is declared later and so destroyed first.
  hotspot.setOnJoined([&world, uid = hotspot.uid()] { world.onboarding().deviceJoined(uid); });
  // Unlike a failed world or P2P device, a hotspot that cannot start, for example because its port
  // is taken, is only reported; everything else goes on running.
  try {
    hotspot.start();
    std::cout << "hotspot device " << hotspot.uid() << " on http://"
              << config.text("onboarding.hotspotHost", "127.0.0.1") << ":" << hotspot.port()
              << "/No_content, joins '" << config.text("onboarding.homeSsid", "Porchlight home")
              << "'" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "devsim: " << e.what() << "\n";
  }
  // Only the first number is counted; the 4 owned and 3 shared are fixed text and must follow any
  // change to the demo's devices.
  std::cout << "devices " << world.cloudDevices().devices().size()
            << " in the cloud, each streaming over P2P after the relay's start; demo user \""
            << devsim::CloudAccounts::kDemoUser << "\" owns 4 and has 3 shared (second user \""
            << devsim::CloudDevices::kNeighbourUser << "\", password \""
            << devsim::CloudDevices::kNeighbourPassword << "\"), the doorbell is shared with \""
            << devsim::CloudDevices::kFriendUser << "\" (password \""
            << devsim::CloudDevices::kFriendPassword << "\") and \""
            << devsim::CloudDevices::kPalUser << "\" (password \""
            << devsim::CloudDevices::kPalPassword << "\")" << std::endl;
  std::cout << "push   " << world.pushUrl() << " (devsim ctl push USER JSON)" << std::endl;
  std::cout << "sign-in providers " << world.providerBaseUrl() << " (demo user \""
            << devsim::CloudAccounts::kDemoUser << "\")" << std::endl;

  // Set before the press thread exists, so that its first press already follows the choice.
  world.presses().setSendTwice(pressTwice);
  // Written by this thread and read by the press thread, hence atomic.
  std::atomic<bool> stopping{false};
  std::thread presser;
  if (pressEverySeconds > 0) {
    std::cout << "doorbell " << options.lanDeviceUid << " is pressed every " << pressEverySeconds
              << " s" << std::endl;
    // The thread uses main's variables by reference, so it has to be joined before main returns.
    presser = std::thread([&] {
      while (!stopping) {
        // Waits in steps of 100 ms, so an interval of 5 s is 50 short sleeps and a stop is noticed
        // within about one of them.
        for (int waited = 0; waited < pressEverySeconds * 10 && !stopping; ++waited) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Looks again because the wait also ends early on a stop, which must not cause one more
        // press.
        if (!stopping) world.presses().press(options.lanDeviceUid);
      }
    });
  }

  int sig = 0;
  // Takes one of the blocked signals as a plain return value, so the shutdown below is ordinary
  // code and not bound by the limits of a signal handler.
  sigwait(&stopSignals, &sig);
  stopping = true;
  // The press thread calls into the world, so it must have ended before world.stop().
  if (presser.joinable()) presser.join();
  std::cout << "devsim: stopping" << std::endl;
  world.stop();
  return 0;
}
