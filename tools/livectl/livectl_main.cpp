// livectl: the live road to one device with no window: the signed-in user's token request,
// relay, P2P, picture and sound, printing the phases, the link, the frame rate and the device's
// replies each second.
#include <QCoreApplication>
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
#include <utility>
#include <vector>

#include "account/user_login_model.h"
#include "devices/device_model.h"
#include "live/device_access_token_request.h"
#include "live/session/live_engines.h"
#include "live/session/live_session.h"
#include "live/session/live_session_position.h"
#include "media/g711.h"
#include "platform/main_queue.h"
#include "wire/command.h"

namespace {

// The doorbell the demo user owns in the simulated cloud (devsim).
constexpr const char* kDemoDoorbell = "PLLANDEV000000000001";

// Printed for --help with exit status 0, and for an unknown argument or an option whose value is
// missing with status 2.
void printHelp() {
  std::cout
      << "usage: livectl [--uid UID] [--seconds N] [--record] [--snapshot FILE] [--talk FILE]\n"
         "Watches a device live, with no window, as the signed-in user (the stored session) and "
         "prints\n"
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
  // 44 bytes is the least a canonical file holds before its samples: 12 of RIFF header, 24 of "fmt
  // " chunk and 8 of "data" chunk header.
  if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
    return std::nullopt;
  }
  // WAV numbers are little-endian. The cast to uint8_t keeps a byte of 0x80 or more from being
  // sign-extended into the upper bits. The bytes 40 1F 00 00 read as 0x1F40, which is 8000.
  auto u16 = [&](int at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  auto u32 = [&](int at) { return uint32_t(u16(at) | uint32_t(u16(at + 2)) << 16); };
  std::optional<std::vector<int16_t>> samples;
  bool voice = false;
  // Walks the chunks after the RIFF header, skipping unknown ones, so extra chunks before the
  // samples do no harm. The bound leaves room for a whole 8-byte chunk header.
  for (qsizetype at = 12; at + 8 <= bytes.size();) {
    const QByteArray id = bytes.mid(at, 4);
    const qsizetype size = u32(int(at + 4));
    const qsizetype body = at + 8;
    // A chunk that claims more than the file has left ends the walk, so a cut-off "data" chunk
    // gives no samples at all, not a part of them. This check is also what keeps the reads and the
    // copy below inside `bytes`.
    if (size > bytes.size() - body) break;
    // Format tag 1 is plain PCM; then come the channel count, the sample rate and, at offset 14,
    // the bits per sample, which is why 16 bytes are needed. "data" counts only after a "fmt "
    // that passed.
    if (id == "fmt " && size >= 16) {
      voice = u16(int(body)) == 1 && u16(int(body + 2)) == 1 && u32(int(body + 4)) == 8000 &&
              u16(int(body + 14)) == 16;
    } else if (id == "data" && voice) {
      // The size is in bytes: 640 bytes make 320 samples, and an odd last byte is dropped. The
      // samples are copied as they lie, which relies on a little-endian host.
      samples.emplace(size_t(size / 2));
      std::memcpy(samples->data(), bytes.constData() + body, samples->size() * 2);
    }
    // RIFF pads a chunk of odd size with one byte that its size leaves out; without this step the
    // next header would be read one byte early.
    at = body + size + (size & 1);
  }
  return samples;
}

// The picture in `buffer`, `width` x `height` planar YUV 4:2:0 (BT.601, studio range), as RGB.
QImage pictureImage(media::YuvPictureBuffer& buffer, int width, int height) {
  // Held until the conversion is done, so that nobody who takes the same lock can change the
  // picture halfway through.
  std::lock_guard hold(buffer);
  const media::YuvPlaneLayout layout{width, height};
  // The caller read the size before the lock was taken, so it is checked against the buffer here.
  // On a mismatch the null image makes the snapshot report a failure.
  if (!buffer.fits(width, height) || layout.totalSize() > buffer.capacity()) return {};
  const uint8_t* y = buffer.data();
  const uint8_t* u = y + layout.uOffset();
  const uint8_t* v = y + layout.vOffset();
  QImage image(width, height, QImage::Format_RGB32);
  auto clamp = [](int value) { return std::clamp(value, 0, 255); };
  for (int row = 0; row < height; ++row) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
    for (int column = 0; column < width; ++column) {
      // One chroma sample serves a 2x2 block of pixels: row 5, column 7 uses chroma row 2, column
      // 3. Luma rows lie `width` bytes apart, without padding.
      const int chroma = (row / 2) * layout.chromaWidth() + column / 2;
      // Fixed point, scaled by 256; adding 128 rounds before the shift. Luma 16 with neutral
      // chroma 128 gives 0, luma 235 gives 65390 >> 8 = 255. With y 81, u 90, v 240, blue comes to
      // -110 >> 8 = -1, hence the clamp.
      const int c = 298 * (y[row * width + column] - 16);
      const int d = u[chroma] - 128;
      const int e = v[chroma] - 128;
      out[column] = qRgb(clamp((c + 409 * e + 128) >> 8), clamp((c - 100 * d - 208 * e + 128) >> 8),
                         clamp((c + 516 * d + 128) >> 8));
    }
  }
  return image;
}

// What the session asks of its owner: the device record and a picture buffer that keeps the last
// picture for --snapshot.
class SessionOwner : public live::PictureSink, public live::LiveSessionDevice {
 public:
  explicit SessionOwner(const QString& uid) : model_(std::make_shared<devices::DeviceModel>()) {
    model_->uuid = uid;
    // Done in the body, when model_ and buffer_ exist, because the session is handed this object
    // as both its picture sink and its device.
    session = live::LiveSession::create(live::LiveEngines::ofProcess(), *this, *this);
  }

  std::shared_ptr<media::YuvPictureBuffer> getBuffer() override { return buffer_; }
  // With no window there is nothing to draw; the picture stays in buffer_ until picture() reads
  // it.
  void showYUV(int, int) override {}
  void drawCleanView() override {}

  QString deviceUid() const override { return model_->uuid; }
  QString deviceAccessToken() const override { return model_->deviceAccessToken; }
  void requestDeviceAccessToken(TokenCompletion completion) override {
    // The request gets the same record that deviceAccessToken() reads, and only a weak pointer, so
    // waiting for a token does not keep the session alive.
    live::getDeviceAccessToken(model_, std::weak_ptr(session), std::move(completion));
  }

  // The last picture shown, as RGB; null before the first.
  QImage picture() {
    return pictureImage(*buffer_, session->loops().m_vwidth(), session->loops().m_vheight());
  }

  std::shared_ptr<live::LiveSession> session;

 private:
  devices::DeviceModelPtr model_;
  const std::shared_ptr<media::YuvPictureBuffer> buffer_ = media::YuvPictureBuffer::make();
};

// An empty battery payload is told as low power. Otherwise the first byte is taken as signed: 0x64
// prints 100, 0xFF prints -1.
std::string bytesText(const QByteArray& payload) {
  return payload.isEmpty() ? std::string("low power") : std::to_string(int8_t(payload[0]));
}

// The session's events on standard output.
void tellEvents(live::LiveSession& session) {
  QObject::connect(
      &session, &live::LiveSession::failed,
      [](const QString& title, const std::optional<QString>& message, bool tokenError) {
        std::cout << "report: " << title.toStdString()
                  << (message && !message->isEmpty() ? " / " + message->toStdString() : "")
                  << (tokenError ? " (retry from the token)" : "") << std::endl;
      });
  QObject::connect(&session, &live::LiveSession::reconnecting,
                   [] { std::cout << "reconnecting" << std::endl; });
  // Registration is the cue to ask for battery and resolution; the answers arrive through the
  // batteryReply and resolutionReply handlers below. The captured reference holds because the
  // connection ends with the session.
  QObject::connect(&session, &live::LiveSession::relayRegistered, [&session] {
    std::cout << "relay registered" << std::endl;
    session.severManager()->sendDataWithCmd(devlink::CommandCodeGetBattery, {});
    session.severManager()->sendDataWithCmd(devlink::CommandCodeGetResolution, {});
  });
  QObject::connect(&session, &live::LiveSession::p2pConnected,
                   [] { std::cout << "P2P connected" << std::endl; });
  QObject::connect(&session, &live::LiveSession::batteryReply, [](const QByteArray& payload) {
    std::cout << "battery: " << bytesText(payload) << std::endl;
  });
  QObject::connect(&session, &live::LiveSession::resolutionReply, [](const QByteArray& payload) {
    std::cout << "resolution: " << (payload.isEmpty() ? -1 : int(uint8_t(payload[0]))) << std::endl;
  });
  QObject::connect(&session, &live::LiveSession::unlockReply, [](bool unlocked) {
    std::cout << "unlock: " << (unlocked ? "done" : "refused") << std::endl;
  });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("porchlight");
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
      // `*end` refuses trailing text such as "10s"; a number too large for an int comes back as an
      // error.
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

  // Comes before the session starts, since its token request is made as the signed-in user.
  account::UserLoginModel::shareManager().restoreFromDefaults();
  SessionOwner owner(QString::fromStdString(uid));
  live::LiveSession& session = *owner.session;
  // Connected before start(), so that no early report is missed.
  tellEvents(session);
  session.start();

  // The timers below capture these locals by reference. They stay valid because main remains
  // inside exec() while the timers run.
  int lastFrames = 0;
  int elapsed = 0;
  bool recording = false, toldWaiting = false, snapped = false;
  size_t talked = 0;
  std::pair<qint64, qint64> speed;
  QObject::connect(&session, &live::LiveSession::speedMeasured,
                   [&speed](qint64 video, qint64 audio) {
                     speed = {video, audio};
                   });
  platform::MainQueue::every(1000, [&] {
    // The timer goes on firing between the stop and the quit; this keeps it from touching the
    // stopped session again.
    if (elapsed >= seconds) return;
    ++elapsed;
    session.updateOncePerSecond();
    const int frames = session.loops().frameOfCount();
    // frameOfCount() is taken as a running total, so the rate is the growth since the last tick:
    // 45, then 60, prints 15 fps. The sound and video speeds are the last ones reported.
    std::cout << "t=" << elapsed << "s phase " << int(session.engines().position()) << " link "
              << linkName(session.p2pHelper()->P2P_GetType()) << " fps " << frames - lastFrames
              << " picture " << session.loops().m_vwidth() << "x" << session.loops().m_vheight()
              << " video " << speed.first << " B/s sound " << speed.second << " B/s" << std::endl;
    lastFrames = frames;
    // Asked again at each tick until a file has opened; toldWaiting keeps the waiting line from
    // being printed more than once.
    if (frames > 0 && record && !recording) {
      // The recorder opens a file once a key frame with its parameter sets reached it; the
      // first picture of a run is not recorded, so that may be the stream's second key frame.
      session.avDataCodec()->startRecord([&](bool opened) {
        recording = opened;
        if (opened || !toldWaiting) {
          std::cout << (opened ? "recording" : "recording waits for a key frame") << std::endl;
        }
        toldWaiting = true;
      });
    }
    if (frames > 0 && !snapshot.isEmpty() && !snapped) {
      // Set before the attempt, so a failed snapshot is reported once and not tried again. The
      // file name's suffix picks the image format.
      snapped = true;
      const QImage picture = owner.picture();
      const bool saved = !picture.isNull() && picture.save(snapshot);
      std::cout << "snapshot " << (saved ? "saved to " : "failed: ") << snapshot.toStdString()
                << std::endl;
    }
    if (elapsed >= seconds) {
      // The recording is ended while the session still runs. The quit comes half a second later,
      // leaving the event loop time for what stop() sets off.
      if (recording) session.avDataCodec()->stopRecord();
      session.stop();
      platform::MainQueue::after(500, [] { QCoreApplication::quit(); });
    }
  });
  // A WAV file with an empty "data" chunk is accepted but leaves nothing to send, so no timer is
  // started.
  if (!voice.empty()) {
    // One 40 ms block of talk at a time, as the audio unit would hand them over.
    platform::MainQueue::every(40, [&] {
      // Talk waits for the first frame and is cut off when the time is up, even if samples are
      // left.
      if (session.loops().frameOfCount() == 0 || talked >= voice.size() || elapsed >= seconds)
        return;
      // At 8 kHz, 320 samples last 40 ms, matching the timer, and each encodes to one byte. The
      // last block may be shorter: 1000 samples go out as 320, 320, 320 and 40.
      const size_t n = std::min<size_t>(320, voice.size() - talked);
      std::vector<char> alaw(n);
      media::G711Encoder(voice.data() + talked, alaw.data(), int(n), 0);
      session.p2pHelper()->P2P_Write(alaw.data(), int(n));
      talked += n;
    });
  }
  return QCoreApplication::exec();
}
