// Recordings that cannot be written to the end, and a recording process that dies: what
// reached the disk in whole fragments is kept and plays, the rest is cut off, and the caller
// is told why the recording ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <optional>

#include "media/aac_encoder.h"
#include "media/av_data_codec.h"
#include "media/file_path_manager.h"
#include "media/qv_h264_covert_to_mp4.h"
#include "media/tests/stream_fixtures.h"
#include "platform/testing/small_disk.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

// Files of this process cannot grow past the given size while it lives: a write beyond it
// fails (EFBIG; the signal that would end the process is ignored). That is a write error of its
// own, not a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

Bytes nal(std::initializer_list<uint8_t> head, size_t payload) {
  Bytes b = {0, 0, 0, 1};
  b.insert(b.end(), head);
  b.resize(b.size() + payload, 0x5A);
  return b;
}

// Frames of 2 KB: a key frame with its parameter sets, or a P slice.
Bytes frameBytes(bool key) {
  if (!key) return nal({0x41, 0x9A}, 2000);
  Bytes f = nal({0x67, 0x42, 0xC0, 0x1E, 0xDA, 0x02, 0x80, 0xBF}, 0);
  for (const auto& unit : {nal({0x68, 0xCE, 0x3C, 0x80}, 0), nal({0x65, 0x88}, 2000)}) {
    f.insert(f.end(), unit.begin(), unit.end());
  }
  return f;
}

Bytes adtsPacket() {
  const auto header = AACEncoder::adtsDataForPacketLength(200);
  Bytes packet(header.begin(), header.end());
  packet.resize(header.size() + 200, 0x21);
  return packet;
}

// What a player finds in a file: every packet read to the end without an error.
struct Played {
  bool opened = false;
  bool readToTheEnd = false;
  int videoSamples = 0, audioSamples = 0;
  double seconds = 0;  // the longest track
  QStringList codecs;
};

Played play(const QString& path) {
  Played played;
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
    return played;
  }
  played.opened = avformat_find_stream_info(in, nullptr) >= 0;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    played.codecs << avcodec_get_name(in->streams[i]->codecpar->codec_id);
  }
  AVPacket* packet = av_packet_alloc();
  int r = 0;
  while ((r = av_read_frame(in, packet)) == 0) {
    const AVStream* stream = in->streams[packet->stream_index];
    const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    ++(video ? played.videoSamples : played.audioSamples);
    const double end = double(packet->pts + packet->duration) * av_q2d(stream->time_base);
    played.seconds = std::max(played.seconds, end);
    if (packet->flags & AV_PKT_FLAG_CORRUPT) r = AVERROR_INVALIDDATA;
    av_packet_unref(packet);
    if (r < 0) break;
  }
  played.readToTheEnd = r == AVERROR_EOF;
  av_packet_free(&packet);
  avformat_close_input(&in);
  return played;
}

enum class Feed { PicturesAndSound, SoundOnly };

// A key frame, then 40 steps of 100 ms: a picture (unless only sound comes) and a sound packet.
// Returns the step at which the recorder said the recording broke, or -1.
int feed(QvH264CovertToMP4& recorder, Feed what, const std::optional<RecordingFault>& told) {
  const auto key = frameBytes(true), inter = frameBytes(false), sound = adtsPacket();
  recorder.qvCovertH264(key.data(), 640, 360, static_cast<int>(key.size()), true, 0);
  for (int step = 1; step <= 40; ++step) {
    const int64_t timeUs = step * 100'000;
    if (what == Feed::PicturesAndSound) {
      recorder.qvCovertH264(inter.data(), 640, 360, static_cast<int>(inter.size()), false, timeUs);
    }
    recorder.qvCovertH264Audio(sound.data(), static_cast<int>(sound.size()), timeUs);
    if (told) return step;
  }
  return -1;
}

struct WriteError {
  const char* name;
  Feed what;
  int64_t (*room)(int64_t whole);  // what the disk takes, from the size of the whole file
  bool toldWhileRecording;         // else only the stop tells
  bool kept;                       // a whole fragment fitted
};

void PrintTo(const WriteError& c, std::ostream* os) { *os << c.name; }

class RecordingThatCannotBeWritten : public ::testing::TestWithParam<WriteError> {
 protected:
  QString file(const char* name) const { return dir_.filePath(name); }
  // The recorder learns the picture and its parameter sets first, as in the live view.
  static void learnPicture(QvH264CovertToMP4& recorder) {
    const auto key = frameBytes(true);
    recorder.qvCovertH264(key.data(), 640, 360, static_cast<int>(key.size()), true, -100'000);
  }
  QTemporaryDir dir_;
};

TEST_P(RecordingThatCannotBeWritten, EndsAtItsLastWholeFragmentAndSaysWhy) {
  const WriteError& c = GetParam();
  const std::optional<RecordingFault> none;
  int64_t whole = 0;
  Played all;
  {
    QvH264CovertToMP4 recorder;
    learnPicture(recorder);
    ASSERT_EQ(recorder.qvStartCovert(file("whole.mp4").toStdString()), 0);
    EXPECT_EQ(feed(recorder, c.what, none), -1);
    ASSERT_EQ(recorder.qvStopCovert(), std::nullopt);
    whole = QFileInfo(file("whole.mp4")).size();
    ASSERT_GT(whole, 8000);
    all = play(file("whole.mp4"));
    ASSERT_TRUE(all.readToTheEnd);
  }

  QvH264CovertToMP4 recorder;
  learnPicture(recorder);
  const QString path = file("short.mp4");
  std::optional<RecordingFault> told;
  int tellings = 0;
  bool endedWhenTold = false;
  std::optional<RecordingFault> stopped;
  int brokeAt = -1;
  {
    FileSizeLimit limit(static_cast<rlim_t>(c.room(whole)));
    ASSERT_EQ(recorder.qvStartCovert(path.toStdString(),
                                     [&](RecordingFault fault) {
                                       told = fault;
                                       ++tellings;
                                       endedWhenTold =
                                           recorder.state() == QvH264CovertToMP4::kClosed &&
                                           QFileInfo(path).size() < c.room(whole) + 1;
                                     }),
              0);
    brokeAt = feed(recorder, c.what, told);
    stopped = recorder.qvStopCovert();
  }
  EXPECT_EQ(stopped, RecordingFault::WriteFailed);
  EXPECT_EQ(tellings, c.toldWhileRecording ? 1 : 0);
  if (c.toldWhileRecording) {
    EXPECT_GT(brokeAt, 0);
    EXPECT_EQ(told, RecordingFault::WriteFailed);
    EXPECT_TRUE(endedWhenTold);
  }
  ASSERT_EQ(QFile::exists(path), c.kept);
  if (c.kept) {
    const Played kept = play(path);
    EXPECT_TRUE(kept.readToTheEnd) << "cut back to a whole fragment";
    EXPECT_GT(kept.videoSamples + kept.audioSamples, 0);
    EXPECT_LE(kept.audioSamples, all.audioSamples);
    EXPECT_LE(kept.videoSamples, all.videoSamples);
    EXPECT_EQ(kept.codecs, all.codecs);
  }
  // With room again the next recording is whole.
  learnPicture(recorder);
  ASSERT_EQ(recorder.qvStartCovert(file("again.mp4").toStdString()), 0);
  feed(recorder, c.what, none);
  EXPECT_EQ(recorder.qvStopCovert(), std::nullopt);
  EXPECT_EQ(QFileInfo(file("again.mp4")).size(), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Mp4Recorder, RecordingThatCannotBeWritten,
    ::testing::Values(WriteError{"FullFromTheStart", Feed::PicturesAndSound,
                                 [](int64_t) { return int64_t(0); }, true, false},
                      WriteError{"FillsWhilePicturesCome", Feed::PicturesAndSound,
                                 [](int64_t whole) { return whole / 2; }, true, true},
                      // The key frame waits for its successor, so only sound reaches the disk.
                      WriteError{"FillsWhileOnlySoundComes", Feed::SoundOnly,
                                 [](int64_t whole) { return whole / 2; }, true, true},
                      // Every fragment fits; the index at the end does not.
                      WriteError{"FillsAtTheIndex", Feed::PicturesAndSound,
                                 [](int64_t whole) { return whole - 1; }, false, true},
                      WriteError{"SoundOnlyFillsAtTheIndex", Feed::SoundOnly,
                                 [](int64_t whole) { return whole - 1; }, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The codec hands the recorder's word on, with why, and the live view hears that its recording
// ended.
class AVDataCodecRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(FilePathManager::recordingsFolder()).removeRecursively();
    codec_->initCodec();
    codec_->initMP4Converter();
  }
  static QStringList recordings() {
    return FilePathManager::getLocalRecVideoFileNames().value_or(QStringList{});
  }
  static QString recording(const QString& name) {
    return QDir(FilePathManager::recordingsFolder()).filePath(name);
  }
  // The display loop hands on frame i of the live stream.
  void frame(size_t i) {
    const auto& f = frames_[i % frames_.size()];
    const auto timeUs = static_cast<int64_t>(frames_.front().timeUs + i * 1'000'000 / 15);
    codec_->convertH264ToMP4(f.bytes.data(), 320, 180, static_cast<int>(f.bytes.size()), f.keyFrame,
                             timeUs);
  }
  // Records until the codec says the recording ended; the number of frames handed on.
  size_t recordUntilTold(std::optional<RecordingFault>& told) {
    frame(0);
    bool opened = false;
    codec_->startRecord([&](bool ok) { opened = ok; }, [&](RecordingFault fault) { told = fault; });
    EXPECT_TRUE(opened);
    size_t i = 1;
    for (; i < 900 && !told; ++i) frame(i);
    return i;
  }

  std::shared_ptr<AVDataCodec> codec_ = AVDataCodec::create();
  const std::vector<devsim::EncodedFrame> frames_ = testing::encodedFrames(320, 180, 60);
};

TEST_F(AVDataCodecRecordingTest, AWriteErrorEndsTheRecordingKeepsItsFragmentsAndTellsTheCaller) {
  std::optional<RecordingFault> told;
  {
    FileSizeLimit limit(96 * 1024);
    recordUntilTold(told);
  }
  EXPECT_EQ(told, RecordingFault::WriteFailed);
  EXPECT_FALSE(codec_->isRecording());
  ASSERT_EQ(recordings().size(), 1);
  const Played kept = play(recording(recordings()[0]));
  EXPECT_TRUE(kept.readToTheEnd);
  EXPECT_GE(kept.seconds, 1.0);
  told.reset();
  codec_->stopRecord();  // the recording has ended already: nothing more to tell
  EXPECT_FALSE(told);

  bool opened = false;
  codec_->startRecord([&](bool ok) { opened = ok; }, [&](RecordingFault fault) { told = fault; });
  ASSERT_TRUE(opened);
  for (size_t i = 1; i <= frames_.size(); ++i) frame(i);  // through the next key frame
  codec_->stopRecord();
  EXPECT_FALSE(told);
  EXPECT_EQ(recordings().size(), 2);
}

// On a real file system that fills up (ENOSPC): a 64 KiB tmpfs as the home.
TEST_F(AVDataCodecRecordingTest, AFullDiskEndsTheRecordingKeepsItsFragmentsAndSaysSo) {
  if (const QString disk = platform::testing::smallDisk(); !disk.isEmpty()) {
    qputenv("PORCHLIGHT_HOME", disk.toUtf8());
    std::optional<RecordingFault> told;
    const size_t frames = recordUntilTold(told);
    EXPECT_EQ(told, RecordingFault::DiskFull);
    EXPECT_LT(frames, 900u);
    EXPECT_FALSE(codec_->isRecording());
    ASSERT_EQ(recordings().size(), 1);
    const Played kept = play(recording(recordings()[0]));
    EXPECT_TRUE(kept.readToTheEnd);
    EXPECT_GE(kept.seconds, 1.0);
    EXPECT_EQ(kept.codecs, (QStringList{"h264", "aac"}));
    return;
  }
  QTemporaryDir mountPoint;
  const auto run = platform::testing::runOnSmallDisk(mountPoint.path(), 64);
  if (!run.ran) GTEST_SKIP() << run.output;
  EXPECT_TRUE(run.passed) << run.output;
}

TEST_F(AVDataCodecRecordingTest, RecordingWithoutAPictureIsAFailure) {
  frame(0);
  std::optional<RecordingFault> told;
  codec_->startRecord({}, [&](RecordingFault fault) { told = fault; });
  ASSERT_TRUE(codec_->isRecording());
  for (size_t i = 1; i < 20; ++i) frame(i);  // no key frame comes
  EXPECT_FALSE(told);
  codec_->stopRecord();
  EXPECT_EQ(told, RecordingFault::NothingRecorded);
  EXPECT_TRUE(recordings().isEmpty());
}

// The process that records is killed (SIGKILL) while its file is open: the file plays up to
// its last whole fragment, with both tracks.
TEST(Mp4RecorderKilled, TheFilePlaysUpToItsLastFragment) {
  constexpr char kRecordTo[] = "PORCHLIGHT_RECORD_UNTIL_KILLED";
  // 5 s of the device's stream, key frames at 0, 2 and 4 s, with sound.
  const auto frames = testing::encodedFrames(320, 180, 76);
  if (const QString path = qEnvironmentVariable(kRecordTo); !path.isEmpty()) {
    QvH264CovertToMP4 recorder;
    const auto& first = frames.front();
    const auto at = [&](const devsim::EncodedFrame& f) {
      return static_cast<int64_t>(f.timeUs - first.timeUs);
    };
    recorder.qvCovertH264(first.bytes.data(), 320, 180, static_cast<int>(first.bytes.size()), true,
                          0);
    ASSERT_EQ(recorder.qvStartCovert(path.toStdString()), 0);
    const Bytes sound = adtsPacket();
    int64_t soundUs = 0;
    for (const auto& f : frames) {
      recorder.qvCovertH264(f.bytes.data(), 320, 180, static_cast<int>(f.bytes.size()), f.keyFrame,
                            at(f));
      for (; soundUs <= at(f); soundUs += 128'000) {
        recorder.qvCovertH264Audio(sound.data(), static_cast<int>(sound.size()), soundUs);
      }
    }
    std::printf("recorded\n");
    std::fflush(stdout);
    for (;;) pause();
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("killed.mp4");
  QProcess child;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert(kRecordTo, path);
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=Mp4RecorderKilled.TheFilePlaysUpToItsLastFragment"});
  QByteArray said;
  while (!said.contains("recorded\n") && child.waitForReadyRead(60000)) said += child.readAll();
  ASSERT_TRUE(said.contains("recorded\n")) << said.toStdString();
  child.kill();  // SIGKILL; never a pid of 0 (the process group) should the child be gone
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration:stream=codec_name",
                          "-of", "default=noprint_wrappers=1", path});
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QString shown = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_TRUE(shown.contains("codec_name=h264")) << shown.toStdString();
  EXPECT_TRUE(shown.contains("codec_name=aac")) << shown.toStdString();
  const QString duration = shown.section("duration=", 1).section('\n', 0, 0);
  // Everything before the last key frame had gone out in whole fragments.
  EXPECT_GE(duration.toDouble(), 4.0) << shown.toStdString();
  const Played played = play(path);
  EXPECT_TRUE(played.readToTheEnd);
  EXPECT_GE(played.videoSamples, 60);
}

}  // namespace
}  // namespace media
