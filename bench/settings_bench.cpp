// The settings' reads and the zone list. A row tap's read opens its own relay session, sends
// the read and opens the screen its reply fills (p50/p99 over 50 reads); baseline: the bare
// command round trip over one open session, as relay_bench measures it. The zone list's load
// and one keystroke's search; baseline: a plain scan of the names.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/device_list_requests.h"
#include "link/relay_session.h"
#include "local_world.h"
#include "platform/dlog.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_defaults.h"
#include "settings/recording_settings_view_controller.h"
#include "settings/set_view_controller.h"
#include "settings/time_zone_list.h"
#include "settings/time_zone_selected_view_controller.h"
#include "wire/command.h"

namespace {

// Compares the settings screens with the bare work beneath them. The row tap drives real
// controllers through a navigation stack, spinning the event loop until the reply's screen is on
// top, while its baseline sends a read over one open session and sleeps until the worker thread
// counts the reply. The zone benchmarks go from the full screen down to the search function and a
// plain loop over names. Objects that would add set-up cost, such as windows, sessions and parsed
// lists, are made before the timed loops.
constexpr int kReads = 50;
const std::string kUid = devsim::CloudDevices::kSecondDoorbell;

// Made on first use and never deleted, so both relay benchmarks talk to the same world.
devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// Returns false once the limit has passed with the condition still unmet. Events have to be pumped
// here because the screens change on this thread.
template <class Done>
bool spinUntil(Done done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

// Sorts its own copy and needs at least one sample. With 50 reads p50 is index 25 and p99 is index
// 49, so the p99 shown is the slowest read.
void percentiles(benchmark::State& state, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  state.counters["p50_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void SettingsRowTapToScreen(benchmark::State& state) {
  auto& w = world();
  account::UserLoginModel::shareManager().setToken(
      QString::fromStdString(w.accounts().userNamed(devsim::CloudAccounts::kDemoUser)->token));
  platform::UserDefaults::standard().setString(
      devices::DeviceListRequests::lockStateKey(QString::fromStdString(kUid)), "isLock");
  auto model = std::make_shared<devices::DeviceModel>();
  // The same device id and access token that the bare baseline opens its session with.
  model->uuid = QString::fromStdString(kUid);
  model->deviceAccessToken = QString::fromStdString(w.devices().find(kUid)->token());
  ui::Window window;
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window.setRootViewController(nav);
  window.makeKeyAndVisible();
  auto root = std::make_shared<settings::SetViewController>();
  root->setDeviceModel(model);
  nav->pushViewController(root, false);
  // The screen has to be loaded before the first tap, as each tap goes through its table.
  spinUntil([&] { return root->isViewLoaded(); });
  std::vector<double> us;
  for (auto _ : state) {
    us.clear();
    for (int i = 0; i < kReads; ++i) {
      QElapsedTimer t;
      t.start();
      root->didSelectRow(root->setTableView(), {0, settings::SetViewController::RowRecord});
      // The cast gives null while any other screen is on top, so the wait ends only when the
      // recording screen is both pushed and loaded.
      if (!spinUntil([&] {
            auto* top =
                dynamic_cast<settings::RecordingSettingsViewController*>(nav->topViewController());
            return top && top->isViewLoaded();
          })) {
        state.SkipWithError("no screen");
        return;
      }
      us.push_back(t.nsecsElapsed() / 1e3);
      // The sample is already stored, so going back is not timed. Waiting for the settings screen
      // to be on top again gives every tap the same starting point and stops the next wait from
      // matching the old screen.
      nav->popViewController(false);
      spinUntil([&] { return nav->topViewController() == root.get(); });
    }
  }
  percentiles(state, us);
  nav->popViewController(false);
}
BENCHMARK(SettingsRowTapToScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BareCommandRoundTrip(benchmark::State& state) {
  auto& w = world();
  std::mutex m;
  std::condition_variable cv;
  long events = 0;
  auto session = devlink::RelaySession::create({"127.0.0.1", w.relayPort()}, kUid,
                                               w.devices().find(kUid)->token(),
                                               [&](const devlink::LinkEvent&) {
                                                 // The callback runs for the session while this
                                                 // thread waits, and the count is a plain long, so
                                                 // both sides touch it only under the mutex.
                                                 std::lock_guard lock(m);
                                                 ++events;
                                                 cv.notify_all();
                                               });
  std::thread worker([session] { session->run(); });
  auto waitFor = [&](long n) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return events >= n; });
  };
  // The session's first event comes before any command is sent. It is waited for here and counted
  // in the starting value of 1, so the first reply brings the count to 2.
  waitFor(1);
  long expected = 1;
  std::vector<double> us;
  for (auto _ : state) {
    for (int i = 0; i < kReads; ++i) {
      QElapsedTimer t;
      t.start();
      session->send(devlink::CommandCodeGetRecordSetting);
      waitFor(++expected);
      us.push_back(t.nsecsElapsed() / 1e3);
    }
  }
  percentiles(state, us);
  // The callback holds references to this function's locals, so the session must be stopped and
  // its thread joined before they go out of scope.
  session->stop();
  worker.join();
}
BENCHMARK(BareCommandRoundTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ZoneListLoad(benchmark::State& state) {
  const QString path = settings::TimeZoneList::path();
  // Passing the result to DoNotOptimize keeps the compiler from dropping a read whose value is not
  // used.
  for (auto _ : state) benchmark::DoNotOptimize(settings::TimeZoneList::read(path));
}
BENCHMARK(ZoneListLoad)->Unit(benchmark::kMicrosecond);

// Baseline: the same file read and its names collected, no zone looked up.
void ZoneNamesScan(benchmark::State& state) {
  for (auto _ : state) {
    QFile file(settings::TimeZoneList::path());
    file.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(file.readAll());
    // Every start element adds an entry, an empty one where it has no name attribute. The loop
    // also ends on malformed XML, since atEnd() turns true on an error.
    QStringList names;
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement)
        names << xml.attributes().value("name").toString();
    benchmark::DoNotOptimize(names);
  }
}
BENCHMARK(ZoneNamesScan)->Unit(benchmark::kMicrosecond);

// One keystroke on the list screen: the search off main, its result on the table.
void ZoneSearchKeystroke(benchmark::State& state) {
  ui::Window window;
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  window.setRootViewController(nav);
  window.makeKeyAndVisible();
  auto screen = std::make_shared<settings::TimeZoneSelectedViewController>();
  screen->setDevModel(std::make_shared<devices::DeviceModel>());
  nav->pushViewController(screen, false);
  spinUntil([&] { return screen->isViewLoaded(); });
  // A separate copy of the list, used only to work out how many rows each text should leave on the
  // screen.
  const auto all = settings::TimeZoneList::read(settings::TimeZoneList::path());
  bool flip = false;
  for (auto _ : state) {
    // Alternating texts, so every keystroke changes what the table shows.
    const QString text = (flip = !flip) ? "ber" : "be";
    const size_t want = settings::TimeZoneList::search(all, text).size();
    screen->searchBarTextDidChange(text);
    // Only the sizes are compared, so the two texts must match different numbers of zones; with
    // equal counts the wait would end on the previous result. A text without matches would hold
    // the wait until its 10 s limit.
    spinUntil([&] { return screen->shownList().size() == want && want > 0; });
  }
}
BENCHMARK(ZoneSearchKeystroke)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The search alone, then the baseline: a plain scan of the names.
void ZoneSearchFunction(benchmark::State& state) {
  // Parsed once outside the loop, so only the search is timed.
  const auto entries = settings::TimeZoneList::read(settings::TimeZoneList::path());
  for (auto _ : state) benchmark::DoNotOptimize(settings::TimeZoneList::search(entries, "ber"));
}
BENCHMARK(ZoneSearchFunction)->Unit(benchmark::kMicrosecond);

void PlainNameScan(benchmark::State& state) {
  QStringList names;
  for (const auto& e : settings::TimeZoneList::read(settings::TimeZoneList::path()))
    names << e.name;
  for (auto _ : state) {
    int found = 0;
    // Adds 1 for each name containing the text in either case. It only counts, building no result
    // list, which makes it a floor for the real search.
    for (const QString& n : names) found += n.contains(QLatin1String("ber"), Qt::CaseInsensitive);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(PlainNameScan)->Unit(benchmark::kMicrosecond);

}  // namespace
