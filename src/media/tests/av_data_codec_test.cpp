#include "media/av_data_codec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "frame_stream_writer.h"
#include "media/device_av_buffer.h"
#include "media/device_process_door_bell_data.h"
#include "media/file_path_manager.h"
#include "media/g711.h"
#include "media/tests/audio_test_support.h"
#include "media/tests/stream_fixtures.h"
#include "platform/testing/wait.h"
#include "test_pattern_encoder.h"

namespace media {
namespace {

constexpr uint64_t kStartUs = 1'700'000'000'000'000;

QStringList recordings() {
  return FilePathManager::getLocalRecVideoFileNames().value_or(QStringList{});
}

void removeRecordings() { QDir(FilePathManager::recordingsFolder()).removeRecursively(); }

// The live road in miniature: the simulated device's stream (frames and A-law sound blocks)
// cut into reads, parsed, frames through the live ring with their times, decoded and handed
// on; the sound decoded from A-law on the way in.
class LiveFeed {
 public:
  explicit LiveFeed(std::shared_ptr<AVDataCodec> codec)
      : codec_(std::move(codec)), encoder_({640, 360, 15, 2, kStartUs}) {
    initBufferEx(&ring_);
    parser_.m_frameCallback = [this](const unsigned char* data, int length, int type) {
      if (type == 0) {
        uint64_t timeUs = 0;
        std::memcpy(&timeUs, data + length, 8);  // the frame's time follows it
        insertOneFrameEx(&ring_, reinterpret_cast<const char*>(data), length, timeUs);
        return;
      }
      std::vector<int16_t> pcm(static_cast<size_t>(length));
      G711Decoder(pcm.data(), reinterpret_cast<const char*>(data), length, 0);
      codec_->convertPCMToMP4(pcm.data(), length, static_cast<int64_t>(soundUs_));
      soundUs_ += uint64_t(length) * 125;
    };
  }

  // The device sends one frame and the sound up to its time; the display loop takes what the
  // ring holds. Returns the frame's time.
  uint64_t step() {
    const auto frame = encoder_.next();
    std::vector<uint8_t> stream;
    while (audioUs_ < frame.timeUs) {
      const auto tone = testing::tone(320, 440.0, 8000, 8000.0, audioSamples_);
      uint8_t alaw[320];
      G711Encoder(tone.data(), reinterpret_cast<char*>(alaw), 320, 0);
      writer_.appendAudioBlock(stream, alaw, sizeof alaw, audioUs_);
      audioSamples_ += 320;
      audioUs_ += 40000;
    }
    writer_.appendVideoFrame(stream, frame.bytes.data(), frame.bytes.size(), frame.keyFrame,
                             frame.timeUs);
    for (size_t at = 0; at < stream.size(); at += 1392) {
      parser_.handleFrameStream(stream.data() + at, std::min<size_t>(1392, stream.size() - at));
    }
    uint64_t timeUs = 0;
    int len = 0;
    while ((len = getOneFrameEx_(&ring_, slot_.data(), &timeUs)) > 0) {
      int width = 0, height = 0, key = 0;
      if (codec_->qv_decodeH264Data(slot_.data(), picture_.get(), width, height, len, 0, key) ==
          1) {
        codec_->convertH264ToMP4(slot_.data(), width, height, len, key,
                                 static_cast<int64_t>(timeUs));
      }
    }
    return frame.timeUs;
  }

 private:
  std::shared_ptr<AVDataCodec> codec_;
  devsim::TestPatternEncoder encoder_;
  devsim::FrameStreamWriter writer_;
  DeviceProcessDoorBellData parser_;
  DeviceAVBufferEx ring_;
  std::vector<uint8_t> slot_ = std::vector<uint8_t>(DeviceAVBufferEx::kSlotSize);
  std::shared_ptr<YuvPictureBuffer> picture_ = YuvPictureBuffer::make();
  uint64_t audioUs_ = kStartUs;
  uint64_t soundUs_ = kStartUs;
  int64_t audioSamples_ = 0;
};

std::shared_ptr<AVDataCodec> readyCodec() {
  auto codec = AVDataCodec::create();
  codec->initCodec();
  codec->initMP4Converter();
  return codec;
}

QJsonArray probeStreams(const QString& path) {
  QProcess probe;
  probe.start("ffprobe",
              {"-v", "error", "-show_entries",
               "stream=codec_name,codec_type,sample_rate,channels,duration", "-of", "json", path});
  EXPECT_TRUE(probe.waitForFinished(60000));
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["streams"].toArray();
}

std::vector<int16_t> decodeSound(const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-ac", "1",
                          "-ar", "8000", "-"});
  EXPECT_TRUE(ffmpeg.waitForFinished(60000));
  const QByteArray bytes = ffmpeg.readAllStandardOutput();
  const auto* samples = reinterpret_cast<const int16_t*>(bytes.constData());
  return std::vector<int16_t>(samples, samples + bytes.size() / 2);
}

TEST(AVDataCodec, TwentySecondsOfLiveStreamAndToneMakeOneFile) {
  removeRecordings();
  auto codec = readyCodec();
  LiveFeed feed(codec);
  feed.step();  // the recorder learns the picture size first
  bool opened = false;
  codec->startRecord([&](bool ok) { opened = ok; });
  ASSERT_TRUE(opened);
  uint64_t firstWritten = 0, last = 0;
  for (int i = 1; i <= 20 * 15; ++i) {
    last = feed.step();
    if (i == 2 * 15) firstWritten = last;  // the next key frame opens the file's picture
  }
  codec->stopRecord();
  ASSERT_EQ(recordings().size(), 1);
  const QString path = *FilePathManager::getRECVideoPathWithFileName(recordings().first());

  const QJsonArray streams = probeStreams(path);
  ASSERT_EQ(streams.size(), 2);
  QJsonObject video, audio;
  for (const auto& s : streams) {
    (s.toObject()["codec_type"] == "video" ? video : audio) = s.toObject();
  }
  EXPECT_EQ(video["codec_name"].toString(), "h264");
  EXPECT_EQ(audio["codec_name"].toString(), "aac");
  EXPECT_EQ(audio["sample_rate"].toString(), "8000");
  EXPECT_EQ(audio["channels"].toInt(), 1);
  const double span = double(last - firstWritten) / 1e6 + 1.0 / 15;
  const double videoSeconds = video["duration"].toString().toDouble();
  const double audioSeconds = audio["duration"].toString().toDouble();
  EXPECT_NEAR(videoSeconds, span, 0.02 * span);
  EXPECT_NEAR(audioSeconds, videoSeconds, 0.02 * videoSeconds);

  const auto sound = decodeSound(path);
  ASSERT_GT(sound.size(), size_t(8000 * 17));
  // After the encoder's priming the tone runs without a break.
  EXPECT_EQ(testing::longestQuietRun(sound, 2048, sound.size() - 1024), 0u);
}

TEST(AVDataCodec, TwoRecordingsInOneSecondMakeTwoFiles) {
  removeRecordings();
  auto codec = readyCodec();
  LiveFeed feed(codec);
  for (int round = 0; round < 2; ++round) {
    feed.step();
    codec->startRecord();
    ASSERT_TRUE(codec->isRecording());
    for (int i = 0; i < 31; ++i) feed.step();  // through the next key frame
    codec->stopRecord();
  }
  const QStringList names = recordings();
  ASSERT_EQ(names.size(), 2);
  // Both names start with the seconds since 1970.
  for (const auto& name : names)
    EXPECT_TRUE(name.left(10).toLongLong() > 1'600'000'000) << name.toStdString();
}

// The display loop and the sound keep coming while the user starts and stops recordings: one
// recorder takes them all, and every file closes whole.
TEST(AVDataCodec, RecordingsStartAndStopWhileFramesArrive) {
  removeRecordings();
  auto codec = readyCodec();
  const auto frames = testing::encodedFrames(640, 360, 60);
  std::atomic<bool> done = false;
  std::atomic<uint64_t> fed = 0;
  std::thread loops([&] {
    const auto tone = testing::tone(320);
    for (uint64_t i = 0; !done; ++i) {
      const auto& f = frames[i % frames.size()];
      const auto timeUs = static_cast<int64_t>(kStartUs + i * 40'000);  // the tone's length
      codec->convertH264ToMP4(f.bytes.data(), 640, 360, static_cast<int>(f.bytes.size()),
                              f.keyFrame, timeUs);
      codec->convertPCMToMP4(tone.data(), 320, timeUs);
      ++fed;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the pace they arrive at
    }
  });
  for (int round = 0; round < 4; ++round) {
    // The recorder opens once it has seen a key frame.
    bool opened = false;
    const bool recording = platform::testing::waitOffMain([&] {
      codec->startRecord([&](bool ok) { opened = ok; });
      return opened;
    });
    // Writing starts at the next key frame (every 30 frames); from it on, a second of frames and
    // sound, taken as they come. A shorter window ended some recordings just after the key frame
    // (where they fall shifts with the load), before any sound of their own.
    const uint64_t from = fed;
    const bool filled =
        recording && platform::testing::waitOffMain([&] { return fed >= from + 30 + 25; });
    codec->stopRecord();
    EXPECT_TRUE(recording) << "the recorder never opened";
    EXPECT_TRUE(filled) << "the loops stopped";
    if (!filled) break;
  }
  done = true;
  loops.join();
  const QStringList names = recordings();
  EXPECT_FALSE(names.isEmpty());
  for (const auto& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QJsonArray streams = probeStreams(*FilePathManager::getRECVideoPathWithFileName(name));
    EXPECT_EQ(streams.size(), 2);
  }
}

// A name already taken in the same second gets a suffix behind the seconds.
TEST(FilePathManager, SecondPathInTheSameSecondIsUnique) {
  removeRecordings();
  for (int attempt = 0; attempt < 5; ++attempt) {
    const QString first = FilePathManager::getLocalRecordVideoPath();
    const QString stem = QFileInfo(first).completeBaseName();
    ASSERT_EQ(QFileInfo(first).fileName(), stem + ".mp4");
    QFile taken(first);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString second = FilePathManager::getLocalRecordVideoPath();
    if (!QFileInfo(second).fileName().startsWith(stem)) continue;  // the second turned over
    EXPECT_EQ(QFileInfo(second).fileName(), stem + "_1.mp4");
    return;
  }
  FAIL() << "no two names in one second";
}

TEST(AVDataCodec, StartAndStopOnlyActOnAChange) {
  removeRecordings();
  auto codec = readyCodec();
  codec->stopRecord();  // not recording: nothing
  int calls = 0;
  bool result = true;
  codec->startRecord([&](bool ok) {
    ++calls;
    result = ok;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(result);  // no picture yet
  EXPECT_FALSE(codec->isRecording());

  LiveFeed feed(codec);
  feed.step();
  codec->startRecord([&](bool) { ++calls; });
  codec->startRecord([&](bool) { ++calls; });
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(codec->isRecording());
  codec->stopRecord();
  EXPECT_FALSE(codec->isRecording());
}

TEST(AVDataCodec, LiveDecodeWithoutPictureBufferIsRefused) {
  auto codec = readyCodec();
  int w = 0, h = 0, key = 0;
  const uint8_t bytes[] = {0, 0, 0, 1, 0x65};
  EXPECT_EQ(codec->qv_decodeH264Data(bytes, nullptr, w, h, 5, 1, key), -1);
}

}  // namespace
}  // namespace media
