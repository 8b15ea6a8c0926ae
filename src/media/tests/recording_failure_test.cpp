// Recordings on a disk that fills up: a file that cannot be written whole ends its recording,
// is removed, and its caller is told; no broken file is left looking like a recording.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "media/aac_encoder.h"
#include "media/av_data_codec.h"
#include "media/file_path_manager.h"
#include "media/qv_h264_covert_to_mp4.h"
#include "media/tests/stream_fixtures.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

// Files of this process cannot grow past the given size while it lives, as on a disk that is
// full: a write beyond it fails (EFBIG; the signal that would end the process is ignored).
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

enum class Feed { PicturesAndSound, SoundOnly };

// A key frame, then 40 steps of 100 ms: a picture (unless only sound comes) and a sound packet.
// Returns the step at which the recorder said the recording broke, or -1.
int feed(QvH264CovertToMP4& recorder, Feed what, const int& failures) {
  const auto key = frameBytes(true), inter = frameBytes(false), sound = adtsPacket();
  recorder.qvCovertH264(key.data(), 640, 360, static_cast<int>(key.size()), true, 0);
  for (int step = 1; step <= 40; ++step) {
    const int64_t timeUs = step * 100'000;
    if (what == Feed::PicturesAndSound) {
      recorder.qvCovertH264(inter.data(), 640, 360, static_cast<int>(inter.size()), false, timeUs);
    }
    recorder.qvCovertH264Audio(sound.data(), static_cast<int>(sound.size()), timeUs);
    if (failures > 0) return step;
  }
  return -1;
}

struct FullDisk {
  const char* name;
  Feed what;
  int64_t (*room)(int64_t whole);  // what the disk takes, from the size of the whole file
  bool toldWhileRecording;         // else only the stop tells
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.name; }

class RecordingOnAFullDisk : public ::testing::TestWithParam<FullDisk> {
 protected:
  QString file(const char* name) const { return dir_.filePath(name); }
  // The recorder learns the picture and its parameter sets first, as in the live view.
  static void learnPicture(QvH264CovertToMP4& recorder) {
    const auto key = frameBytes(true);
    recorder.qvCovertH264(key.data(), 640, 360, static_cast<int>(key.size()), true, -100'000);
  }
  QTemporaryDir dir_;
};

TEST_P(RecordingOnAFullDisk, EndsTheRecordingRemovesTheFileAndSaysSo) {
  const FullDisk& c = GetParam();
  int64_t whole = 0;
  {
    QvH264CovertToMP4 recorder;
    learnPicture(recorder);
    int failures = 0;
    ASSERT_EQ(recorder.qvStartCovert(file("whole.mp4").toStdString(), [&] { ++failures; }), 0);
    EXPECT_EQ(feed(recorder, c.what, failures), -1);
    ASSERT_EQ(recorder.qvStopCovert(), 0);
    whole = QFileInfo(file("whole.mp4")).size();
    ASSERT_GT(whole, 8000);
  }

  QvH264CovertToMP4 recorder;
  learnPicture(recorder);
  const QString path = file("full.mp4");
  int failures = 0;
  bool goneWhenTold = false;
  int result = 0;
  int brokeAt = -1;
  {
    FileSizeLimit limit(static_cast<rlim_t>(c.room(whole)));
    ASSERT_EQ(recorder.qvStartCovert(path.toStdString(),
                                     [&] {
                                       ++failures;
                                       goneWhenTold =
                                           !QFile::exists(path) &&
                                           recorder.state() == QvH264CovertToMP4::kClosed;
                                     }),
              0);
    brokeAt = feed(recorder, c.what, failures);
    result = recorder.qvStopCovert();
  }
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(failures, c.toldWhileRecording ? 1 : 0);
  if (c.toldWhileRecording) {
    EXPECT_GT(brokeAt, 0);
    EXPECT_TRUE(goneWhenTold);
  }
  // With room again the next recording is whole.
  learnPicture(recorder);
  ASSERT_EQ(recorder.qvStartCovert(file("again.mp4").toStdString()), 0);
  const int none = 0;
  feed(recorder, c.what, none);
  EXPECT_EQ(recorder.qvStopCovert(), 0);
  EXPECT_EQ(QFileInfo(file("again.mp4")).size(), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Mp4Recorder, RecordingOnAFullDisk,
    ::testing::Values(
        FullDisk{"FullFromTheStart", Feed::PicturesAndSound, [](int64_t) { return int64_t(0); },
                 true},
        FullDisk{"FillsWhilePicturesCome", Feed::PicturesAndSound,
                 [](int64_t whole) { return whole / 2; }, true},
        // The key frame waits for its successor, so only sound reaches the disk before the stop.
        FullDisk{"FillsWhileOnlySoundComes", Feed::SoundOnly,
                 [](int64_t whole) { return whole / 3; }, true},
        // Every sample fits; the index at the end does not.
        FullDisk{"FillsAtTheIndex", Feed::PicturesAndSound, [](int64_t whole) { return whole - 1; },
                 false},
        FullDisk{"SoundOnlyFillsAtTheIndex", Feed::SoundOnly,
                 [](int64_t whole) { return whole - 1; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The codec hands the recorder's word on: the live view hears that its recording ended and no
// file is listed.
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
  // The display loop hands on frame i of the live stream.
  void frame(size_t i) {
    const auto& f = frames_[i % frames_.size()];
    const auto timeUs = static_cast<int64_t>(frames_.front().timeUs + i * 1'000'000 / 15);
    codec_->convertH264ToMP4(f.bytes.data(), 320, 180, static_cast<int>(f.bytes.size()), f.keyFrame,
                             timeUs);
  }

  std::shared_ptr<AVDataCodec> codec_ = AVDataCodec::create();
  const std::vector<devsim::EncodedFrame> frames_ = testing::encodedFrames(320, 180, 60);
};

TEST_F(AVDataCodecRecordingTest, FullDiskEndsTheRecordingAndTellsTheCaller) {
  frame(0);
  int failures = 0;
  bool opened = false;
  {
    FileSizeLimit limit(16 * 1024);
    codec_->startRecord([&](bool ok) { opened = ok; }, [&] { ++failures; });
    ASSERT_TRUE(opened);
    for (size_t i = 1; i < 600 && failures == 0; ++i) frame(i);
  }
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(codec_->isRecording());
  EXPECT_TRUE(recordings().isEmpty());
  codec_->stopRecord();  // the recording has ended already: nothing more to tell
  EXPECT_EQ(failures, 1);

  codec_->startRecord([&](bool ok) { opened = ok; }, [&] { ++failures; });
  ASSERT_TRUE(opened);
  for (size_t i = 1; i <= frames_.size(); ++i) frame(i);  // through the next key frame
  codec_->stopRecord();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(recordings().size(), 1);
}

// The same on a real file system that fills up (ENOSPC): a 64 KiB tmpfs, mounted for this test
// alone in a mount namespace of its own, where the test runs again. Needs the right to mount.
TEST_F(AVDataCodecRecordingTest, FullTmpfsEndsTheRecordingAndTellsTheCaller) {
  if (const QString full = qEnvironmentVariable("PORCHLIGHT_FULL_TMPFS"); !full.isEmpty()) {
    qputenv("PORCHLIGHT_HOME", full.toUtf8());
    frame(0);
    int failures = 0;
    bool opened = false;
    codec_->startRecord([&](bool ok) { opened = ok; }, [&] { ++failures; });
    ASSERT_TRUE(opened);
    for (size_t i = 1; i < 600 && failures == 0; ++i) frame(i);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(codec_->isRecording());
    EXPECT_TRUE(recordings().isEmpty());
    return;
  }
  QProcess probe;
  probe.start("unshare", {"--mount", "true"});
  if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
      probe.exitCode() != 0) {
    GTEST_SKIP() << "no mount namespace here: " << probe.readAllStandardError().toStdString();
  }
  QTemporaryDir mountPoint;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  QProcess run;
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PORCHLIGHT_FULL_TMPFS", mountPoint.path());
  run.setProcessEnvironment(environment);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start("unshare", {"--mount", "--propagation", "private", "sh", "-c",
                        "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 77; "
                        "exec \"$0\" --gtest_filter=\"$2\"",
                        QCoreApplication::applicationFilePath(), mountPoint.path(),
                        QString("%1.%2").arg(test->test_suite_name(), test->name())});
  ASSERT_TRUE(run.waitForFinished(240000));
  const std::string output = run.readAll().toStdString();
  if (run.exitCode() == 77) GTEST_SKIP() << "tmpfs not mounted: " << output;
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST_F(AVDataCodecRecordingTest, RecordingWithoutAPictureIsAFailure) {
  frame(0);
  int failures = 0;
  codec_->startRecord({}, [&] { ++failures; });
  ASSERT_TRUE(codec_->isRecording());
  for (size_t i = 1; i < 20; ++i) frame(i);  // no key frame comes
  EXPECT_EQ(failures, 0);
  codec_->stopRecord();
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(recordings().isEmpty());
}

}  // namespace
}  // namespace media
