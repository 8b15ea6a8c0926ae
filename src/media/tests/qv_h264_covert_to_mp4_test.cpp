#include "media/qv_h264_covert_to_mp4.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>

#include "media/aac_encoder.h"
#include "media/file_path_manager.h"

namespace media {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kSps = {0x67, 0x42, 0xC0, 0x1E, 0xDA, 0x02, 0x80, 0xBF};
const Bytes kPps = {0x68, 0xCE, 0x3C, 0x80};

Bytes startCode4(const Bytes& unit) {
  Bytes b = {0, 0, 0, 1};
  b.insert(b.end(), unit.begin(), unit.end());
  return b;
}
Bytes startCode3(const Bytes& unit) {
  Bytes b = {0, 0, 1};
  b.insert(b.end(), unit.begin(), unit.end());
  return b;
}
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
Bytes lengthPrefixed(const Bytes& unit) {
  const auto n = static_cast<uint32_t>(unit.size());
  Bytes b = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  b.insert(b.end(), unit.begin(), unit.end());
  return b;
}

const Bytes kIdrSlice1 = {0x65, 0x88, 0x84, 0x21, 0xA0};
const Bytes kIdrSlice2 = {0x65, 0x88, 0x21, 0x43, 0x10};
const Bytes kPSlice = {0x41, 0x9A, 0x02, 0x04};

// A key frame in the usual form: parameter sets, then two slices, mixing start code lengths.
Bytes keyFrame() {
  return join({startCode4(kSps), startCode3(kPps), startCode4(kIdrSlice1), startCode3(kIdrSlice2)});
}
Bytes interFrame() { return startCode4(kPSlice); }

struct Track {
  std::vector<Bytes> samples;
  std::vector<int64_t> pts;
  std::vector<bool> sync;
  AVRational timeBase{};
  Bytes extradata;
  int64_t duration = 0;
};
struct Mp4 {
  Track video, audio;
};

Mp4 readBack(const QString& path) {
  Mp4 mp4;
  AVFormatContext* in = nullptr;
  EXPECT_EQ(avformat_open_input(&in, path.toUtf8().constData(), nullptr, nullptr), 0);
  if (!in) return mp4;
  avformat_find_stream_info(in, nullptr);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    Track& t = in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? mp4.video : mp4.audio;
    t.timeBase = in->streams[i]->time_base;
    t.duration = in->streams[i]->duration;
    const auto* par = in->streams[i]->codecpar;
    t.extradata.assign(par->extradata, par->extradata + par->extradata_size);
  }
  AVPacket* p = av_packet_alloc();
  while (av_read_frame(in, p) == 0) {
    Track& t = in->streams[p->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? mp4.video
                                                                                        : mp4.audio;
    t.samples.emplace_back(p->data, p->data + p->size);
    t.pts.push_back(p->pts);
    t.sync.push_back(p->flags & AV_PKT_FLAG_KEY);
    av_packet_unref(p);
  }
  av_packet_free(&p);
  avformat_close_input(&in);
  return mp4;
}

class Mp4RecorderTest : public ::testing::Test {
 protected:
  QString file(const char* name) { return dir.filePath(name); }
  void frame(const Bytes& f, bool key, int64_t timeUs) {
    recorder.qvCovertH264(f.data(), 640, 360, static_cast<int>(f.size()), key, timeUs);
  }
  void audio(int payload, int64_t timeUs) {
    const auto header = AACEncoder::adtsDataForPacketLength(payload);
    Bytes packet(header.begin(), header.end());
    packet.resize(7 + payload, 0x21);
    recorder.qvCovertH264Audio(packet.data(), static_cast<int>(packet.size()), timeUs);
  }
  QTemporaryDir dir;
  QvH264CovertToMP4 recorder;
};

// Another user of the machine must not watch the front door: a recording and the folder it is
// made in are the user's alone.
TEST_F(Mp4RecorderTest, ARecordingAndItsFolderAreTheUsersAlone) {
  const QString path = FilePathManager::getLocalRecordVideoPath();
  frame(keyFrame(), true, 0);
  ASSERT_EQ(recorder.qvStartCovert(path.toStdString()), 0);
  frame(keyFrame(), true, 66000);
  frame(interFrame(), false, 132000);
  EXPECT_FALSE(recorder.qvStopCovert());
  for (const auto& [what, mode] :
       {std::pair{path, 0600u}, std::pair{FilePathManager::recordingsFolder(), 0700u}}) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(what).constData(), &st), 0) << what.toStdString();
    EXPECT_EQ(st.st_mode & 0777, mode) << what.toStdString();
  }
}

TEST_F(Mp4RecorderTest, OpenBeforeAnyFrameFailsWithoutAFile) {
  EXPECT_EQ(recorder.qvStartCovert(file("a.mp4").toStdString()), -1);
  EXPECT_FALSE(QFile::exists(file("a.mp4")));
}

TEST_F(Mp4RecorderTest, MissingParameterSetsFailAndLeaveNoFile) {
  for (const Bytes& head :
       {startCode4(kIdrSlice1), join({startCode4(kSps), startCode4(kIdrSlice1)})}) {
    frame(head, true, 0);
    EXPECT_EQ(recorder.qvStartCovert(file("b.mp4").toStdString()), -2);
    EXPECT_FALSE(QFile::exists(file("b.mp4")));
    EXPECT_EQ(recorder.state(), QvH264CovertToMP4::kClosed);
  }
}

TEST_F(Mp4RecorderTest, WritesOneSamplePerFrameFromTheFirstKeyFrameOn) {
  frame(keyFrame(), true, 0);
  ASSERT_EQ(recorder.qvStartCovert(file("c.mp4").toStdString()), 0);
  EXPECT_EQ(recorder.state(), QvH264CovertToMP4::kWaitingForKeyFrame);
  frame(interFrame(), false, 66000);  // dropped: no key frame yet
  audio(100, 70000);                  // dropped as well
  frame(keyFrame(), true, 1000000);
  audio(110, 900000);  // from before the first picture
  audio(120, 1064000);
  frame(interFrame(), false, 1066000);
  audio(130, 1100000);                  // follows the one before without a gap
  frame(interFrame(), false, 1166000);  // a late frame: 100 ms
  recorder.qvStopCovert();

  const Mp4 mp4 = readBack(file("c.mp4"));
  ASSERT_EQ(mp4.video.samples.size(), 3u);
  EXPECT_EQ(mp4.video.samples[0], join({lengthPrefixed(kIdrSlice1), lengthPrefixed(kIdrSlice2)}));
  EXPECT_EQ(mp4.video.samples[1], lengthPrefixed(kPSlice));
  EXPECT_EQ(mp4.video.sync, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(mp4.video.timeBase.den, 90000);
  EXPECT_EQ(mp4.video.pts, (std::vector<int64_t>{0, 5940, 14940}));
  // The last frame lasts as long as the one before it.
  EXPECT_EQ(mp4.video.duration, 14940 + 9000);
  // The track's configuration carries the parameter sets, 4-byte lengths.
  ASSERT_GE(mp4.video.extradata.size(), 8u);
  EXPECT_EQ(mp4.video.extradata[0], 1);
  EXPECT_EQ(mp4.video.extradata[4], 0xFF);
  const Bytes sps(mp4.video.extradata.begin() + 8, mp4.video.extradata.begin() + 8 + kSps.size());
  EXPECT_EQ(sps, kSps);

  ASSERT_EQ(mp4.audio.samples.size(), 2u);
  EXPECT_EQ(mp4.audio.samples[0].size(), 120u);  // without the ADTS header
  EXPECT_EQ(mp4.audio.timeBase.den, 8000);
  EXPECT_EQ(mp4.audio.pts, (std::vector<int64_t>{512, 1536}));
  EXPECT_EQ(mp4.audio.extradata, (Bytes{0x15, 0x88}));
}

// What counts the recording's length must start with the file's first picture, not with the
// open that waits for it.
TEST_F(Mp4RecorderTest, BeganIsToldOnceWithTheKeyFrameTheFileStartsWith) {
  int began = 0;
  const auto start = [&](const char* name) {
    return recorder.qvStartCovert(file(name).toStdString(), {}, [&] { ++began; });
  };
  frame(keyFrame(), true, 0);
  ASSERT_EQ(start("g.mp4"), 0);
  EXPECT_EQ(began, 0) << "a key frame before the open is not in the file";
  frame(interFrame(), false, 66000);
  EXPECT_EQ(began, 0);
  frame(keyFrame(), true, 133000);
  EXPECT_EQ(began, 1);
  frame(interFrame(), false, 200000);
  frame(keyFrame(), true, 266000);
  EXPECT_EQ(began, 1);
  recorder.qvStopCovert();
  EXPECT_EQ(readBack(file("g.mp4")).video.pts.front(), 0) << "the file starts at that frame";

  // A recording that never gets its key frame tells nothing, also not to the next one.
  frame(interFrame(), false, 333000);
  ASSERT_EQ(start("h.mp4"), 0);
  recorder.qvStopCovert();
  frame(interFrame(), false, 400000);
  ASSERT_EQ(recorder.qvStartCovert(file("i.mp4").toStdString()), 0);
  frame(keyFrame(), true, 466000);
  recorder.qvStopCovert();
  EXPECT_EQ(began, 1);
}

// The recording counter shows this length, so it must be what the file plays: nothing while the
// file waits for its key frame, then from that picture's start to the end of the latest one.
TEST_F(Mp4RecorderTest, WrittenLengthIsWhatTheFilePlays) {
  using std::chrono::microseconds;
  frame(keyFrame(), true, 0);
  ASSERT_EQ(recorder.qvStartCovert(file("l.mp4").toStdString()), 0);
  struct Case {
    bool key;
    int64_t timeUs;
    int64_t lengthUs;
  };
  const Case cases[] = {
      {false, 66000, 0},         // no key frame yet: not in the file
      {false, 133000, 0},        //
      {true, 200000, 66666},     // the first picture, lasting a frame at 15 a second
      {false, 266000, 132000},   // a picture lasts until the next one
      {false, 400000, 334000},   // a late frame
      {true, 1000000, 1400000},  // after a gap, the picture lasts as long until the next
      {false, 990000, 1400011},  // a time that goes back: the file moves it one tick on
      {false, 1066000, 942000},  // the picture before lasted the one tick
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeUs);
    frame(c.key ? keyFrame() : interFrame(), c.key, c.timeUs);
    EXPECT_EQ(recorder.writtenLength(), microseconds(c.lengthUs));
  }
  ASSERT_FALSE(recorder.qvStopCovert());
  EXPECT_EQ(recorder.writtenLength(), microseconds(942000)) << "kept after the close";
  const Mp4 mp4 = readBack(file("l.mp4"));
  ASSERT_EQ(mp4.video.timeBase.den, 90000);
  EXPECT_EQ(mp4.video.pts.front(), 0);
  EXPECT_EQ(mp4.video.duration, 942000 * 90 / 1000) << "the file's own length";

  frame(keyFrame(), true, 1133000);
  ASSERT_EQ(recorder.qvStartCovert(file("m.mp4").toStdString()), 0);
  EXPECT_EQ(recorder.writtenLength(), microseconds(0)) << "a new file starts from nothing";
  recorder.qvStopCovert();
}

TEST_F(Mp4RecorderTest, ParameterSetsComeFromTheFirstWrittenKeyFrame) {
  frame(keyFrame(), true, 0);
  ASSERT_EQ(recorder.qvStartCovert(file("d.mp4").toStdString()), 0);
  const Bytes newSps = {0x67, 0x42, 0xC0, 0x28, 0xDA, 0x01, 0x40, 0x16};
  frame(join({startCode4(newSps), startCode4(kPps), startCode4(kIdrSlice1)}), true, 500000);
  recorder.qvStopCovert();
  const Mp4 mp4 = readBack(file("d.mp4"));
  const Bytes sps(mp4.video.extradata.begin() + 8, mp4.video.extradata.begin() + 8 + newSps.size());
  EXPECT_EQ(sps, newSps);
}

TEST_F(Mp4RecorderTest, StopForgetsThePictureSize) {
  recorder.qvStopCovert();  // nothing open: harmless
  frame(keyFrame(), true, 0);
  recorder.qvStopCovert();
  EXPECT_EQ(recorder.qvStartCovert(file("e.mp4").toStdString()), -1);
  frame(interFrame(), false, 66000);
  EXPECT_EQ(recorder.qvStartCovert(file("e.mp4").toStdString()), 0);
  recorder.qvStopCovert();  // no key frame came: nothing worth keeping
  EXPECT_FALSE(QFile::exists(file("e.mp4")));
}

TEST_F(Mp4RecorderTest, FileThatCannotBeCreatedFails) {
  frame(keyFrame(), true, 0);
  EXPECT_EQ(recorder.qvStartCovert(file("missing/dir/f.mp4").toStdString()), -1);
  EXPECT_EQ(recorder.state(), QvH264CovertToMP4::kClosed);
}

}  // namespace
}  // namespace media
