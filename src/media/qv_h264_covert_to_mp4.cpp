#include "media/qv_h264_covert_to_mp4.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "media/nal_units.h"
#include "platform/dlog.h"
#include "platform/own_files.h"

namespace media {
namespace {

constexpr int kVideoTimeScale = 90000;
constexpr int kAudioTimeScale = 8000;
constexpr int kAudioFrameSamples = 1024;
constexpr int kAdtsHeader = 7;
constexpr int kVideoStream = 0;
constexpr int kAudioStream = 1;
// AAC LC, 8000 Hz, one channel.
constexpr uint8_t kAudioSpecificConfig[] = {0x15, 0x88};
constexpr int64_t kDefaultFrameUs = 1000000 / 15;
// A fragment starts at each key frame and lasts at most this long: what a crash can lose.
constexpr int64_t kLongestFragmentUs = 1000000;

enum NalType { kIdr = 5, kSps = 7, kPps = 8, kAccessUnitDelimiter = 9 };

void setExtradata(AVCodecParameters* par, const uint8_t* bytes, size_t size) {
  av_freep(&par->extradata);
  par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  std::memcpy(par->extradata, bytes, size);
  par->extradata_size = static_cast<int>(size);
}

RecordingFault faultOf(int error) {
  return error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT) ? RecordingFault::DiskFull
                                                              : RecordingFault::WriteFailed;
}

}  // namespace

QvH264CovertToMP4::QvH264CovertToMP4() : packet_(av_packet_alloc()) {}

QvH264CovertToMP4::~QvH264CovertToMP4() {
  qvStopCovert();
  av_packet_free(&packet_);
}

QvH264CovertToMP4::State QvH264CovertToMP4::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

QvH264CovertToMP4::ParameterSets QvH264CovertToMP4::parameterSetsOf(const uint8_t* frame,
                                                                    size_t len) {
  ParameterSets sets;
  for (const auto& unit : splitAnnexB(frame, len)) {
    if (unit.type() == kSps && sets.sps.empty()) sets.sps.assign(unit.data, unit.data + unit.size);
    if (unit.type() == kPps && sets.pps.empty()) sets.pps.assign(unit.data, unit.data + unit.size);
  }
  return sets;
}

// The avcC record: one sequence and one picture parameter set, 4-byte lengths.
std::vector<uint8_t> QvH264CovertToMP4::avcConfiguration(const ParameterSets& sets) {
  std::vector<uint8_t> avcc = {1,
                               sets.sps.size() > 1 ? sets.sps[1] : uint8_t(0),
                               sets.sps.size() > 2 ? sets.sps[2] : uint8_t(0),
                               sets.sps.size() > 3 ? sets.sps[3] : uint8_t(0),
                               0xFF,
                               0xE1};
  avcc.push_back(static_cast<uint8_t>(sets.sps.size() >> 8));
  avcc.push_back(static_cast<uint8_t>(sets.sps.size()));
  avcc.insert(avcc.end(), sets.sps.begin(), sets.sps.end());
  avcc.push_back(1);
  avcc.push_back(static_cast<uint8_t>(sets.pps.size() >> 8));
  avcc.push_back(static_cast<uint8_t>(sets.pps.size()));
  avcc.insert(avcc.end(), sets.pps.begin(), sets.pps.end());
  return avcc;
}

int QvH264CovertToMP4::qvStartCovert(const std::string& path,
                                     std::function<void(RecordingFault)> writeFailed,
                                     std::function<void()> began) {
  std::function<void(RecordingFault)> previousFailed;
  std::optional<RecordingFault> previousFault;
  int r = 0;
  {
    std::lock_guard lock(mutex_);
    // A recording still open ends here; if it cannot be finished, its own caller hears of it.
    if (file_) previousFault = endFile();
    if (previousFault) previousFailed = std::exchange(writeFailed_, {});
    fault_.reset();
    writtenUs_ = 0;
    r = openFile(path);
    writeFailed_ = r == 0 ? std::move(writeFailed) : nullptr;
    began_ = r == 0 ? std::move(began) : nullptr;
  }
  if (previousFailed) previousFailed(*previousFault);
  return r;
}

int QvH264CovertToMP4::openFile(const std::string& path) {
  if (width_ == 0 || height_ == 0) {
    DLOG("Video data error!");
    return -1;
  }
  DLOG("Open mp4 file %s", path.c_str());
  if (avformat_alloc_output_context2(&file_, nullptr, "mp4", path.c_str()) < 0 ||
      avio_open(&file_->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
    DLOG("Open mp4 file error!");
    avformat_free_context(file_);
    file_ = nullptr;
    return -1;
  }
  path_ = path;
  // The muxer takes no mode: the file is made the user's alone before anything is written.
  if (!platform::OwnFiles::makePrivate(QString::fromStdString(path_))) {
    closeFile();
    QFile::remove(QString::fromStdString(path_));
    return -1;
  }
  lastError_ = 0;
  headerSize_ = -1;
  wholeSize_ = 0;
  // Each fragment goes to the disk whole as soon as it is cut, so the size on disk after a
  // write ends with a whole fragment: the place to cut back to when a later one does not fit.
  file_->flush_packets = 1;

  AVStream* video = lastKeyFrameSets_.complete() ? avformat_new_stream(file_, nullptr) : nullptr;
  if (!video) {
    DLOG("Add video track failed!");
    closeFile();
    QFile::remove(QString::fromStdString(path_));
    return -2;
  }
  video->time_base = AVRational{1, kVideoTimeScale};
  video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  video->codecpar->codec_id = AV_CODEC_ID_H264;
  video->codecpar->width = width_;
  video->codecpar->height = height_;
  const auto avcc = avcConfiguration(lastKeyFrameSets_);
  setExtradata(video->codecpar, avcc.data(), avcc.size());

  AVStream* audio = avformat_new_stream(file_, nullptr);
  if (!audio) {
    DLOG("Add audio track failed!");
    closeFile();
    QFile::remove(QString::fromStdString(path_));
    return -2;
  }
  audio->time_base = AVRational{1, kAudioTimeScale};
  audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  audio->codecpar->codec_id = AV_CODEC_ID_AAC;
  audio->codecpar->sample_rate = kAudioTimeScale;
  audio->codecpar->frame_size = kAudioFrameSamples;
  av_channel_layout_default(&audio->codecpar->ch_layout, 1);
  setExtradata(audio->codecpar, kAudioSpecificConfig, sizeof kAudioSpecificConfig);

  state_ = kWaitingForKeyFrame;
  DLOG("open video file success!");
  return 0;
}

// The header goes out with the first key frame, so the track's parameter sets are that
// frame's own.
bool QvH264CovertToMP4::beginWriting(const ParameterSets& sets) {
  AVCodecParameters* video = file_->streams[kVideoStream]->codecpar;
  if (sets.complete()) {
    const auto avcc = avcConfiguration(sets);
    setExtradata(video, avcc.data(), avcc.size());
  }
  video->width = width_;
  video->height = height_;
  AVDictionary* options = nullptr;
  av_dict_set_int(&options, "movie_timescale", kVideoTimeScale, 0);
  av_dict_set_int(&options, "iods_video_profile", 0x7F, 0);
  av_dict_set_int(&options, "iods_audio_profile", 2, 0);
  av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof+frag_discont", 0);
  av_dict_set_int(&options, "frag_duration", kLongestFragmentUs, 0);
  // Each track's first fragment starts at its first sample's own time (frag_discont), so sound
  // that begins after the first picture stays where it belongs; the muxer must not move the
  // tracks to start at 0 either, as the times are never negative as they stand.
  file_->avoid_negative_ts = AVFMT_AVOID_NEG_TS_MAKE_NON_NEGATIVE;
  const int r = avformat_write_header(file_, &options);
  av_dict_free(&options);
  if (!written(r, "header")) return false;
  avio_flush(file_->pb);
  if (!written(file_->pb->error, "header")) return false;
  headerSize_ = wholeSize_ = avio_tell(file_->pb);
  nextAudioPts_ = -1;
  lastVideoPts_ = -1;
  lastDurationUs_ = kDefaultFrameUs;
  pending_ = {};
  return true;
}

void QvH264CovertToMP4::qvCovertH264(const uint8_t* frame, int width, int height, int len,
                                     bool isKeyFrame, int64_t frameTimeUs) {
  if (!frame || len <= 0) return;
  std::function<void()> tell;
  {
    std::lock_guard lock(mutex_);
    const bool waiting = state_ == kWaitingForKeyFrame;
    if (!takeVideo(frame, width, height, len, isKeyFrame, frameTimeUs)) {
      tell = fail();
    } else if (waiting && state_ == kWriting) {
      tell = std::exchange(began_, {});
    }
  }
  if (tell) tell();
}

// False when the file could not be written.
bool QvH264CovertToMP4::takeVideo(const uint8_t* frame, int width, int height, int len,
                                  bool isKeyFrame, int64_t frameTimeUs) {
  width_ = width;
  height_ = height;
  const auto units = splitAnnexB(frame, static_cast<size_t>(len));
  bool idr = false;
  for (const auto& u : units) idr = idr || u.type() == kIdr;
  if (isKeyFrame) {
    auto sets = parameterSetsOf(frame, static_cast<size_t>(len));
    if (sets.complete()) lastKeyFrameSets_ = sets;
    if (state_ == kWaitingForKeyFrame) {
      if (!beginWriting(sets)) return false;
      state_ = kWriting;
      firstVideoTimeUs_ = frameTimeUs;
    }
  }
  if (state_ != kWriting) return true;

  // One sample per frame: its units with 4-byte lengths, parameter sets left to the track.
  PendingSample sample;
  sample.timeUs = frameTimeUs;
  sample.sync = idr;
  sample.present = true;
  for (const auto& u : units) {
    if (u.type() == kSps || u.type() == kPps || u.type() == kAccessUnitDelimiter) continue;
    const uint32_t n = static_cast<uint32_t>(u.size);
    const uint8_t length[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    sample.data.insert(sample.data.end(), length, length + 4);
    sample.data.insert(sample.data.end(), u.data, u.data + u.size);
  }
  if (sample.data.empty()) return true;
  bool written = true;
  if (pending_.present) {
    const int64_t duration = frameTimeUs - pending_.timeUs;
    if (duration > 0) lastDurationUs_ = duration;
    written = writeVideo(pending_, lastDurationUs_);
  }
  pending_ = std::move(sample);
  // The close writes the frame held with the last known duration.
  writtenUs_ = av_rescale(ptsOf(pending_), 1000000, kVideoTimeScale) + lastDurationUs_;
  return written;
}

// Where the sample goes in the file, after the last one written: times must rise.
int64_t QvH264CovertToMP4::ptsOf(const PendingSample& sample) const {
  const int64_t pts = av_rescale(sample.timeUs - firstVideoTimeUs_, kVideoTimeScale, 1000000);
  return std::max(pts, lastVideoPts_ + 1);
}

bool QvH264CovertToMP4::writeVideo(PendingSample& sample, int64_t durationUs) {
  const int64_t pts = ptsOf(sample);
  lastVideoPts_ = pts;
  const int64_t duration = std::max<int64_t>(1, av_rescale(durationUs, kVideoTimeScale, 1000000));
  sample.present = false;
  return writePacket(kVideoStream, sample.data, pts, duration, sample.sync);
}

void QvH264CovertToMP4::qvCovertH264Audio(const uint8_t* adts, int len, int64_t timestampUs) {
  if (!adts || len <= kAdtsHeader) return;
  std::function<void()> failed;
  {
    std::lock_guard lock(mutex_);
    if (!takeAudio(adts, len, timestampUs)) failed = fail();
  }
  if (failed) failed();
}

// False when the file could not be written.
bool QvH264CovertToMP4::takeAudio(const uint8_t* adts, int len, int64_t timestampUs) {
  if (state_ != kWriting) return true;
  if (nextAudioPts_ < 0) {
    const int64_t pts = av_rescale(timestampUs - firstVideoTimeUs_, kAudioTimeScale, 1000000);
    if (pts < 0) return true;  // sound from before the first picture
    nextAudioPts_ = pts;
  }
  std::vector<uint8_t> raw(adts + kAdtsHeader, adts + len);
  const int64_t pts = nextAudioPts_;
  nextAudioPts_ += kAudioFrameSamples;
  return writePacket(kAudioStream, raw, pts, kAudioFrameSamples, true);
}

bool QvH264CovertToMP4::writePacket(int stream, std::vector<uint8_t>& data, int64_t pts,
                                    int64_t duration, bool sync) {
  av_packet_unref(packet_);
  if (const int r = av_new_packet(packet_, static_cast<int>(data.size())); r < 0) {
    DLOG("mp4 sample not written (%d)", r);
    return false;
  }
  std::memcpy(packet_->data, data.data(), data.size());
  packet_->stream_index = stream;
  packet_->pts = packet_->dts = pts;
  packet_->duration = duration;
  packet_->flags = sync ? AV_PKT_FLAG_KEY : 0;
  // The muxer works in the stream's own time base, which it may have changed.
  const AVRational base =
      stream == kVideoStream ? AVRational{1, kVideoTimeScale} : AVRational{1, kAudioTimeScale};
  av_packet_rescale_ts(packet_, base, file_->streams[stream]->time_base);
  // Write errors of the file (a full disk) come back here when a fragment goes out.
  if (!written(av_write_frame(file_, packet_), "sample")) return false;
  wholeSize_ = avio_tell(file_->pb);
  return true;
}

// With the lock held: false, and the file's first error kept, when `result` is an error.
bool QvH264CovertToMP4::written(int result, const char* what) {
  if (result >= 0) return true;
  DLOG("mp4 %s not written (%d)", what, result);
  if (lastError_ == 0) lastError_ = result;
  return false;
}

// With the lock held: the recording ends, its file is cut back to its whole fragments, and the
// next stop tells of it. Returns what to call once the lock is released.
std::function<void()> QvH264CovertToMP4::fail() {
  const RecordingFault fault = faultOf(lastError_);
  cutShort();
  fault_ = fault;
  return [failed = std::exchange(writeFailed_, {}), fault] {
    if (failed) failed(fault);
  };
}

std::optional<RecordingFault> QvH264CovertToMP4::qvStopCovert() {
  std::lock_guard lock(mutex_);
  std::optional<RecordingFault> result = fault_;
  if (file_) result = endFile();
  fault_.reset();
  writeFailed_ = {};
  began_ = {};
  state_ = kClosed;
  width_ = height_ = 0;
  return result;
}

// With the lock held: ends the open file. Nothing when it is whole, else why it is not.
std::optional<RecordingFault> QvH264CovertToMP4::endFile() {
  if (state_ != kWriting) {
    closeFile();
    QFile::remove(QString::fromStdString(path_));
    return RecordingFault::NothingRecorded;
  }
  bool whole = !pending_.present || writeVideo(pending_, lastDurationUs_);
  // The last fragment goes out before the index, so an index that no longer fits costs no
  // sample.
  whole = whole && written(av_write_frame(file_, nullptr), "last fragment");
  if (whole) wholeSize_ = avio_tell(file_->pb);
  whole = whole && written(av_write_trailer(file_), "index");
  whole = whole && written(avio_closep(&file_->pb), "file end");
  if (whole) {
    closeFile();
    return std::nullopt;
  }
  cutShort();
  return faultOf(lastError_);
}

// With the lock held: closes the file and keeps its bytes up to the end of its last whole
// fragment; a file without one is removed.
void QvH264CovertToMP4::cutShort() {
  closeFile();
  const QString path = QString::fromStdString(path_);
  if (headerSize_ >= 0 && wholeSize_ > headerSize_ && QFile::resize(path, wholeSize_)) {
    DLOG("mp4 recording ended at %lld bytes: %s", static_cast<long long>(wholeSize_),
         path_.c_str());
    return;
  }
  DLOG("mp4 recording failed, %s removed", path_.c_str());
  QFile::remove(path);
}

void QvH264CovertToMP4::closeFile() {
  if (!file_) return;
  if (file_->pb) avio_closep(&file_->pb);
  avformat_free_context(file_);
  file_ = nullptr;
  state_ = kClosed;
  pending_ = {};
}

}  // namespace media
