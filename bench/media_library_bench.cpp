// The clip library's rebuild of 1,000 clips (names hard-linked to four made clips, so the
// files are real and the page cache warm) against a bare loop that opens and closes each file
// with libavformat, the floor of reading every clip's length from its header. Then the grid's
// 1,000 thumbnails, cold (each a first frame decoded and scaled) and warm (from the cache), made
// on the background pool against one worker.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <latch>

#include "clip_folder.h"
#include "image_cache/pok_image_cache.h"
#include "media/clip_length.h"
#include "media_library/clip_library.h"
#include "platform/background_pool.h"
#include "ui_foundation/my_image.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int kClips = 1000;

struct Folder {
  QTemporaryDir dir;
  QStringList names = fillWithClips(dir.path(), dir.path(), kClips);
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
      &media::clipLength};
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

// Every clip's thumbnail through `pool`, waiting for the last.
void makeThumbnails(platform::BackgroundPool& pool, PokImageCache& cache) {
  auto& f = folder();
  const QDir dir(f.dir.path());
  std::latch done(kClips);
  for (const QString& name : f.names) {
    pool.async([&, path = dir.filePath(name)] {
      benchmark::DoNotOptimize(MyImage::getImageFilePath(path, cache));
      done.count_down();
    });
  }
  done.wait();
}

platform::BackgroundPool& oneWorker() {
  static platform::BackgroundPool pool(1);
  return pool;
}

// range(0): 1 on the app's pool, 0 on one worker.
void BM_ThumbnailsCold(benchmark::State& state) {
  auto& pool = state.range(0) ? platform::BackgroundPool::global() : oneWorker();
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir cacheDir;
    auto cache = std::make_unique<PokImageCache>(cacheDir.path());
    state.ResumeTiming();
    makeThumbnails(pool, *cache);
    state.PauseTiming();
    cache->flush();
    cache.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_ThumbnailsCold)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailsWarm(benchmark::State& state) {
  auto& pool = state.range(0) ? platform::BackgroundPool::global() : oneWorker();
  QTemporaryDir cacheDir;
  PokImageCache cache(cacheDir.path());
  makeThumbnails(pool, cache);
  cache.flush();
  for (auto _ : state) makeThumbnails(pool, cache);
  state.SetItemsProcessed(state.iterations() * kClips);
}
BENCHMARK(BM_ThumbnailsWarm)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
