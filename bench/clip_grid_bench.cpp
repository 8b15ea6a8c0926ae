// The clip library's grid with 1,000 clips (names hard-linked to four made clips, as in
// media_library_bench): every frame of a scroll from top to bottom while the thumbnails are
// still being made on the background pool. Baseline: the same scroll with every thumbnail
// already in the image cache. Frames are painted through the window's backing store on the
// offscreen platform, as the app's main thread paints them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <algorithm>
#include <latch>
#include <memory>

#include "clip_folder.h"
#include "events/clip_files.h"
#include "frame_times.h"
#include "image_cache/pok_image_cache.h"
#include "media_library/local_video_manager_view_controller.h"
#include "platform/background_pool.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "ui_foundation/my_image.h"

namespace {

constexpr int kClips = 1000;

// A home of its own, its clip folder holding the 1,000 clips.
struct Library {
  QTemporaryDir home;
  QStringList paths;
  Library() {
    qputenv("PORCHLIGHT_HOME", home.path().toUtf8());
    const QDir folder(events::ClipFiles::folder());
    if (!QDir().mkpath(folder.path())) std::abort();
    for (const QString& name : fillWithClips(home.path(), folder.path(), kClips))
      paths << folder.filePath(name);
  }
};

Library& library() {
  static Library l;
  return l;
}

void report(benchmark::State& state, std::vector<double> frames) {
  if (frames.empty()) return;
  std::sort(frames.begin(), frames.end());
  double sum = 0;
  for (double f : frames) sum += f;
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["worst_ms"] = frames.back();
  state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
  state.counters["mean_ms"] = sum / frames.size();
  state.counters["over_16ms"] = static_cast<double>(
      std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
}

// The library on screen with its list in; scrolled through once.
void openAndScroll(benchmark::State& state) {
  ui::Window window;
  auto screen = std::make_shared<media_library::LocalVideoManagerViewController>();
  bool rebuilt = false;
  screen->setRebuildObserver([&] { rebuilt = true; });
  window.setRootViewController(std::make_shared<ui::NavigationController>(screen));
  window.show();
  while (!rebuilt) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  window.repaint();
  state.counters["clips"] = [&] {
    size_t n = 0;
    for (const auto& group : screen->dataSource()) n += group.videoFiles.size();
    return double(n);
  }();
  report(state, scrollThrough(window, *screen->videoCollectionView()));
}

// The first scroll in this program: no thumbnail is in the cache yet.
void ClipGridScrollWhileThumbnailsLoad(benchmark::State& state) {
  library();
  for (auto _ : state) openAndScroll(state);
}
BENCHMARK(ClipGridScrollWhileThumbnailsLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

void ClipGridScrollThumbnailsCachedBaseline(benchmark::State& state) {
  auto& l = library();
  std::latch done(kClips);
  for (const QString& path : l.paths)
    platform::BackgroundPool::global().async([&, path] {
      benchmark::DoNotOptimize(MyImage::getImageFilePath(path, PokImageCache::shareImageCache()));
      done.count_down();
    });
  done.wait();
  for (auto _ : state) openAndScroll(state);
}
BENCHMARK(ClipGridScrollThumbnailsCachedBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
