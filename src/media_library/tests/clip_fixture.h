/*
 * Supplies the clip tests with real video files: clips are encoded on demand and kept in memory,
 * written into the clip folder under a chosen name, or remuxed into fragments through FFmpeg. The
 * bytes pass between these steps as QByteArray, so a test can cut or remux a clip before putting
 * it in the folder. A failed remux gives an empty array, not an error.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <tuple>

extern "C" {
#include <libavformat/avformat.h>
}

#include "clip_maker.h"
#include "events/clip_files.h"

namespace media_library::testing {

// Clips of a given length, made once per length (encoding is the slow part).
inline const QByteArray& clipBytes(double seconds, bool mov = false, int height = 90,
                                   int clockwise = 0) {
  static std::map<std::tuple<double, bool, int, int>, QByteArray> made;
  // All four arguments form the key, so a turned clip and an upright one of equal length are kept
  // apart. Map entries do not move, so a returned reference stays valid while further clips are
  // made.
  auto& bytes = made[{seconds, mov, height, clockwise}];
  if (bytes.isEmpty()) {
    devsim::ClipOptions options;
    options.seconds = seconds;
    options.width = 160;
    options.height = height;
    options.fps = 10;
    options.toneHz = 0;
    options.mov = mov;
    options.clockwise = clockwise;
    const std::string clip = devsim::makeClip(options);
    bytes = QByteArray(clip.data(), qsizetype(clip.size()));
  }
  return bytes;
}

// Puts a file into the clip folder.
inline void putClip(const QString& name, const QByteArray& bytes) {
  // Tests may have removed the folder, so it is made again before the file is opened.
  QDir().mkpath(events::ClipFiles::folder());
  QFile file(QDir(events::ClipFiles::folder()).filePath(name));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

// The clip in fragments, as the recorder writes it; unfinished, as a crash leaves it: its
// fragments without the index at the end.
inline QByteArray fragmented(const QByteArray& clip, bool finished) {
  QTemporaryDir dir;
  const QByteArray from = QFile::encodeName(dir.filePath("in.mp4"));
  const QByteArray to = QFile::encodeName(dir.filePath("out.mp4"));
  QFile source(QString::fromUtf8(from));
  if (!source.open(QIODevice::WriteOnly) || source.write(clip) != clip.size()) return {};
  // Closing flushes the bytes to disk before FFmpeg opens the same path.
  source.close();
  AVFormatContext* in = nullptr;
  AVFormatContext* out = nullptr;
  if (avformat_open_input(&in, from.constData(), nullptr, nullptr) < 0) return {};
  bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
            avformat_alloc_output_context2(&out, nullptr, "mp4", to.constData()) >= 0 &&
            avio_open(&out->pb, to.constData(), AVIO_FLAG_WRITE) >= 0;
  for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
    AVStream* stream = avformat_new_stream(out, nullptr);
    ok = stream && avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) >= 0;
    // A tag of 0 lets the mp4 muxer pick its own instead of inheriting the source container's.
    if (ok) stream->codecpar->codec_tag = 0;
  }
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  ok = ok && avformat_write_header(out, &options) >= 0;
  av_dict_free(&options);
  AVPacket* packet = av_packet_alloc();
  while (ok && av_read_frame(in, packet) == 0) {
    // Writing the header may change the output stream's time base, so the times are converted
    // here, after it.
    av_packet_rescale_ts(packet, in->streams[packet->stream_index]->time_base,
                         out->streams[packet->stream_index]->time_base);
    ok = av_write_frame(out, packet) >= 0;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  // The last fragment is still pending when the packets run out, and the trailer writes it with
  // the index. Skipping this call leaves what a crash would.
  if (ok && finished) ok = av_write_trailer(out) >= 0;
  // The output is closed, and so flushed, before it is read back below.
  if (out) avio_closep(&out->pb);
  avformat_free_context(out);
  avformat_close_input(&in);
  QFile result(QString::fromUtf8(to));
  return ok && result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

}  // namespace media_library::testing
