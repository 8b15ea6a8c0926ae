// livectl: the live road to one device, headless but for the picture's window: the signed-in
// user's token request, relay, P2P, picture and sound, printing the phases, the link, the frame
// rate and the device's replies each second.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/user_login_model.h"
#include "live/live_room_view_controller.h"
#include "live/session/live_session_position.h"
#include "media/g711.h"
#include "media/view/eagl_view.h"
#include "platform/main_queue.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace {

// The doorbell the demo user owns in the simulated cloud (devsim).
constexpr const char* kDemoDoorbell = "PLLANDEV000000000001";

void printHelp() {
  std::cout
      << "usage: livectl [--uid UID] [--seconds N] [--record] [--snapshot FILE] [--talk FILE]\n"
         "Opens the live view of a device as the signed-in user (the stored session) and prints\n"
         "its phase, P2P link, frame rate and the device's replies each second until N seconds\n"
         "have passed (default 10). The uid defaults to the simulated cloud's demo doorbell,\n"
         "\""
      << kDemoDoorbell
      << "\".\n"
         "  --record         record the live stream into Documents/recVideo, from the first key\n"
         "                   frame the recorder gets\n"
         "  --snapshot FILE  save the picture, at its own size, as FILE once it shows\n"
         "  --talk FILE      send FILE (WAV, 8 kHz mono 16-bit) to the device as talk\n";
}

const char* linkName(int type) {
  switch (type) {
    case 0:
      return "local";
    case 1:
      return "public";
    case 2:
      return "relay";
    default:
      return "closed";
  }
}

// The 16-bit samples of a canonical 8 kHz mono WAV file; nothing for anything else.
std::optional<std::vector<int16_t>> readVoiceWav(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
    return std::nullopt;
  }
  auto u16 = [&](int at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  auto u32 = [&](int at) { return uint32_t(u16(at) | uint32_t(u16(at + 2)) << 16); };
  std::optional<std::vector<int16_t>> samples;
  bool voice = false;
  for (qsizetype at = 12; at + 8 <= bytes.size();) {
    const QByteArray id = bytes.mid(at, 4);
    const qsizetype size = u32(int(at + 4));
    const qsizetype body = at + 8;
    if (size > bytes.size() - body) break;
    if (id == "fmt " && size >= 16) {
      voice = u16(int(body)) == 1 && u16(int(body + 2)) == 1 && u32(int(body + 4)) == 8000 &&
              u16(int(body + 14)) == 16;
    } else if (id == "data" && voice) {
      samples.emplace(size_t(size / 2));
      std::memcpy(samples->data(), bytes.constData() + body, samples->size() * 2);
    }
    at = body + size + (size & 1);
  }
  return samples;
}

// The picture in `buffer`, `width` x `height` planar YUV 4:2:0 (BT.601, studio range), as RGB.
QImage pictureImage(media::YuvPictureBuffer& buffer, int width, int height) {
  std::lock_guard hold(buffer);
  const media::YuvPlaneLayout layout{width, height};
  if (!buffer.fits(width, height) || layout.totalSize() > buffer.capacity()) return {};
  const uint8_t* y = buffer.data();
  const uint8_t* u = y + layout.uOffset();
  const uint8_t* v = y + layout.vOffset();
  QImage image(width, height, QImage::Format_RGB32);
  auto clamp = [](int value) { return std::clamp(value, 0, 255); };
  for (int row = 0; row < height; ++row) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int column = 0; column < width; ++column) {
      const int chroma = (row / 2) * layout.chromaWidth() + column / 2;
      const int c = 298 * (y[row * width + column] - 16);
      const int d = u[chroma] - 128;
      const int e = v[chroma] - 128;
      out[column] = qRgb(clamp((c + 409 * e + 128) >> 8), clamp((c - 100 * d - 208 * e + 128) >> 8),
                         clamp((c + 516 * d + 128) >> 8));
    }
  }
  return image;
}

// The live screen, telling what it hears on standard output.
class LiveCtlScreen : public live::LiveRoomViewController {
 public:
  // The byte counts of the second that ends, read before the base starts the next one.
  void updateOncePerSecond() override {
    videoBytesPerSecond = videoCountLength();
    soundBytesPerSecond = audioCountLength();
    LiveRoomViewController::updateOncePerSecond();
  }
  int64_t videoBytesPerSecond = 0;
  int64_t soundBytesPerSecond = 0;

  void showReconnectPlayBtnView(const QString& title, const std::optional<QString>& message,
                                bool getTokenError) override {
    std::cout << "report: " << title.toStdString()
              << (message && !message->isEmpty() ? " / " + message->toStdString() : "")
              << (getTokenError ? " (retry from the token)" : "") << std::endl;
  }
  void showIndicatorView(bool show) override {
    if (show) std::cout << "reconnecting" << std::endl;
  }
  void didConnectToSever() override {
    LiveRoomViewController::didConnectToSever();
    std::cout << "relay registered" << std::endl;
    sendBatteryInstruction();
    sendGetResolutionInstruction();
  }
  void didConnectToP2P() override { std::cout << "P2P connected" << std::endl; }
  void receivedBatteryValue(std::span<const uint8_t> payload) override {
    std::cout << "battery: "
              << (payload.empty() ? std::string("low power") : std::to_string(int8_t(payload[0])))
              << std::endl;
  }
  void receivedResolutionValue(std::span<const uint8_t> payload) override {
    std::cout << "resolution: " << (payload.empty() ? -1 : int(payload[0])) << std::endl;
  }
  void receivedUnlockResponse(bool unlocked) override {
    std::cout << "unlock: " << (unlocked ? "done" : "refused") << std::endl;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("porchlight");
  std::string uid = kDemoDoorbell;
  int seconds = 10;
  bool record = false;
  QString snapshot, talk;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      printHelp();
      return 0;
    } else if (arg == "--uid" && hasValue) {
      uid = argv[++i];
    } else if (arg == "--seconds" && hasValue) {
      const char* text = argv[++i];
      const auto [end, error] = std::from_chars(text, text + std::strlen(text), seconds);
      if (error != std::errc() || *end || seconds < 1 || seconds > 86400) {
        std::cerr << "livectl: --seconds needs a whole number from 1 to 86400\n";
        return 2;
      }
    } else if (arg == "--record") {
      record = true;
    } else if (arg == "--snapshot" && hasValue) {
      snapshot = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--talk" && hasValue) {
      talk = QString::fromLocal8Bit(argv[++i]);
    } else {
      printHelp();
      return 2;
    }
  }
  std::vector<int16_t> voice;
  if (!talk.isEmpty()) {
    auto samples = readVoiceWav(talk);
    if (!samples) {
      std::cerr << "livectl: " << talk.toStdString() << " is not an 8 kHz mono 16-bit WAV file\n";
      return 2;
    }
    voice = std::move(*samples);
  }

  account::UserLoginModel::shareManager().restoreFromDefaults();
  auto model = std::make_shared<devices::DeviceModel>();
  model->uuid = QString::fromStdString(uid);
  auto screen = std::make_shared<LiveCtlScreen>();
  screen->setDevModel(model);
  auto navigation =
      std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  ui::Window window;
  window.setRootViewController(navigation);
  window.show();
  navigation->pushViewController(screen, false);

  int lastFrames = 0;
  int elapsed = 0;
  bool recording = false, toldWaiting = false, snapped = false;
  size_t talked = 0;
  platform::MainQueue::every(1000, [&] {
    ++elapsed;
    const int frames = screen->frameOfCount();
    std::cout << "t=" << elapsed << "s phase " << int(live::liveSessionPosition()) << " link "
              << linkName(screen->p2pHelper()->P2P_GetType()) << " fps " << frames - lastFrames
              << " picture " << screen->m_vwidth() << "x" << screen->m_vheight() << " video "
              << screen->videoBytesPerSecond << " B/s sound " << screen->soundBytesPerSecond
              << " B/s" << std::endl;
    lastFrames = frames;
    if (frames > 0 && record && !recording) {
      // The recorder opens a file once a key frame with its parameter sets reached it; the
      // first picture of a run is not recorded, so that may be the stream's second key frame.
      screen->avDataCodec()->startRecord([&](bool opened) {
        recording = opened;
        if (opened || !toldWaiting) {
          std::cout << (opened ? "recording" : "recording waits for a key frame") << std::endl;
        }
        toldWaiting = true;
      });
    }
    if (frames > 0 && !snapshot.isEmpty() && !snapped) {
      snapped = true;
      const auto buffer = screen->playEaglView()->getBuffer();
      const QImage picture =
          buffer ? pictureImage(*buffer, screen->m_vwidth(), screen->m_vheight()) : QImage();
      const bool saved = !picture.isNull() && picture.save(snapshot);
      std::cout << "snapshot " << (saved ? "saved to " : "failed: ") << snapshot.toStdString()
                << std::endl;
    }
    if (elapsed >= seconds) {
      if (recording) screen->avDataCodec()->stopRecord();
      navigation->popViewController(false);
      platform::MainQueue::after(500, [] { QApplication::quit(); });
    }
  });
  if (!voice.empty()) {
    // One 40 ms block of talk at a time, as the audio unit would hand them over.
    platform::MainQueue::every(40, [&] {
      if (screen->frameOfCount() == 0 || talked >= voice.size()) return;
      const size_t n = std::min<size_t>(320, voice.size() - talked);
      std::vector<char> alaw(n);
      media::G711Encoder(voice.data() + talked, alaw.data(), int(n), 0);
      screen->p2pHelper()->P2P_Write(alaw.data(), int(n));
      talked += n;
    });
  }
  return QApplication::exec();
}
