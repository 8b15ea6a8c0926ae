// The clip library's rebuild of 1,000 clips (names hard-linked to four made clips, so the
// files are real and the page cache warm) against a bare loop that opens and closes each file
// with libavformat, the floor of reading every clip's length from its header.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "clip_maker.h"
#include "events/clip_duration.h"
#include "media_library/clip_library.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int kClips = 1000;

struct Folder {
  QTemporaryDir dir;
  QStringList names;
  Folder() {
    QStringList made;
    for (int i = 0; i < 4; ++i) {
      const QString path = dir.filePath(QString("made%1.bin").arg(i));
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly)) std::abort();
      const std::string clip = devsim::makeClip(
          {.seconds = 2.0 + i, .width = 320, .height = 180, .fps = 10, .toneHz = 0});
      file.write(clip.data(), qint64(clip.size()));
      made << path;
    }
    for (int i = 0; i < kClips; ++i) {
      const QString name = QString("%1_%2.mp4").arg(1709600000 + i * 600).arg(i % 3);
      if (::link(QFile::encodeName(made[i % 4]).constData(),
                 QFile::encodeName(dir.filePath(name)).constData()) != 0)
        std::abort();
      names << name;
    }
  }
};

Folder& folder() {
  static Folder f;
  return f;
}

void BM_LibraryRebuild(benchmark::State& state) {
  auto& f = folder();
  const QDir dir(f.dir.path());
  const QTimeZone zone = QTimeZone::systemTimeZone();
  const media_library::ClipLibrary::Reader reader{
      [&](const QString& name) -> std::optional<QString> { return dir.filePath(name); },
      &events::clipDuration};
  for (auto _ : state) {
    auto groups = media_library::ClipLibrary::build(f.names, zone, reader);
    benchmark::DoNotOptimize(groups);
  }
  state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_LibraryRebuild)->Unit(benchmark::kMillisecond);

void BM_BareOpenClose(benchmark::State& state) {
  auto& f = folder();
  const QDir dir(f.dir.path());
  for (auto _ : state) {
    int64_t total = 0;
    for (const QString& name : f.names) {
      AVFormatContext* context = nullptr;
      if (avformat_open_input(&context, QFile::encodeName(dir.filePath(name)).constData(), nullptr,
                              nullptr) == 0) {
        total += context->duration;
        avformat_close_input(&context);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_BareOpenClose)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
