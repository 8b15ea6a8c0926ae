// The device list with 500 devices from the simulated cloud: the time from the list reply to
// the first frame, and every frame of a scroll through all rows (pictures loading meanwhile).
// Baseline: the same table and scroll with plain one-line rows. Frames are painted through the
// window's backing store on the offscreen platform, as the app's main thread paints them.
// And the list of 15,000 short rows left alone: when it shows, the longest the main thread is
// busy, the memory it takes meanwhile and the most requests under way.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_devices.h"
#include "devices/view_controller.h"
#include "frame_times.h"
#include "local_world.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/window.h"

namespace {

constexpr int kDevices = 500;

void report(benchmark::State& state, const std::vector<double>& frames) {
  double sum = 0;
  for (double f : frames) sum += f;
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["worst_ms"] = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
  state.counters["mean_ms"] = frames.empty() ? 0 : sum / frames.size();
  state.counters["over_16ms"] = static_cast<double>(
      std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
}

void DeviceListFillAndScroll(benchmark::State& state) {
  devsim::LocalWorld world;
  const auto demo = *world->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  world->cloudDevices().clear(demo.id);
  for (int i = 0; i < kDevices; ++i) {
    devsim::CloudDevice device;
    device.ownerId = demo.id;
    device.uid = QStringLiteral("PLBENCH%1").arg(i, 13, 10, QLatin1Char('0')).toStdString();
    device.name = "Device " + std::to_string(i);
    device.device = std::to_string(1 + i % 4);
    world->cloudDevices().add(device);
  }
  account::UserLoginModel::shareManager().setToken(QString::fromStdString(demo.token));
  for (auto _ : state) {
    ui::Window window;
    auto list = std::make_shared<devices::ViewController>();
    window.setRootViewController(std::make_shared<ui::NavigationController>(list));
    window.show();
    spin(50);
    while (list->refreshHeader()->isRefreshing())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The 1,000 token and lock replies land first; the scroll then meets only picture loads.
    const auto& rows = list->dataSource();
    for (int i = 0;
         i < 600 && std::any_of(rows.begin(), rows.end(),
                                [](const auto& m) { return m->deviceAccessToken.isEmpty(); });
         ++i)
      spin(50);
    // The fill: from the swapped-in list to the first frame with rows.
    QElapsedTimer fill;
    fill.start();
    list->deviceTableView()->reloadData();
    window.repaint();
    state.counters["fill_ms"] = fill.nsecsElapsed() / 1e6;
    state.counters["rows"] = static_cast<double>(list->dataSource().size());
    report(state, scrollThrough(window, *list->deviceTableView()));
  }
  account::UserLoginModel::shareManager().setToken({});
}
BENCHMARK(DeviceListFillAndScroll)->Iterations(1)->Unit(benchmark::kMillisecond);

class PlainRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  int numberOfSections(ui::TableView*) override { return kDevices; }
  int numberOfRows(ui::TableView*, int) override { return 1; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override {
    auto* cell = table->dequeueReusableCell("plain");
    cell->textLabel()->setText(QStringLiteral("Device %1").arg(path.section));
    return cell;
  }
  int heightForRow(ui::TableView* table, ui::IndexPath) override { return table->width() * 3 / 4; }
};

void PlainTableScrollBaseline(benchmark::State& state) {
  for (auto _ : state) {
    ui::Window window;
    auto screen = std::make_shared<ui::ViewController>();
    window.setRootViewController(screen);
    window.show();
    auto* table = new ui::TableView(ui::TableView::TableStyle::Grouped, screen.get());
    PlainRows rows;
    table->registerCell("plain", [] { return new ui::TableViewCell; });
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->setGeometry(screen->rect());
    table->show();
    QElapsedTimer fill;
    fill.start();
    table->reloadData();
    window.repaint();
    state.counters["fill_ms"] = fill.nsecsElapsed() / 1e6;
    report(state, scrollThrough(window, *table));
  }
}
BENCHMARK(PlainTableScrollBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);

// The process's resident memory in MB.
double residentMb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
  }
  return 0;
}

// 15,000 own devices as short rows (979 KB, under the 1 MiB list bound), the screen shown and
// then left alone for `kRestS`: no scroll, no tap. A 5 ms timer on the main thread measures the
// longest stretch it waited (less its own period), until the rows show and at rest after.
void DeviceListOf15000AtRest(benchmark::State& state) {
  constexpr int kRestS = 30;
  devsim::LocalWorld world;
  const auto demo = *world->accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  world->cloudDevices().addMany(demo.id, 15000);
  account::UserLoginModel::shareManager().setToken(QString::fromStdString(demo.token));
  for (auto _ : state) {
    QElapsedTimer since;
    QElapsedTimer tick;
    double longest = 0;
    int mostUnderWay = 0;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      longest = std::max(longest, tick.nsecsElapsed() / 1e6 - 5);
      tick.restart();
      mostUnderWay =
          std::max(mostUnderWay, account::MyHttpManneger::shareManneger().requestsUnderWay());
    });
    ui::Window window;
    auto list = std::make_shared<devices::ViewController>();
    window.setRootViewController(std::make_shared<ui::NavigationController>(list));
    since.start();
    tick.start();
    watch.start(5);
    window.show();
    while (list->deviceTableView()->indexPathsForVisibleRows().isEmpty() &&
           since.elapsed() < 600000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.counters["shown_ms"] = static_cast<double>(since.elapsed());
    state.counters["rows"] = static_cast<double>(list->dataSource().size());
    const double rssShown = residentMb();
    state.counters["longest_main_until_shown_ms"] = longest;
    longest = 0;
    spin(kRestS * 1000);
    const double rssEnd = residentMb();
    state.counters["rss_shown_mb"] = rssShown;
    state.counters["rss_after_rest_mb"] = rssEnd;
    state.counters["rss_growth_mb"] = rssEnd - rssShown;
    state.counters["longest_main_at_rest_ms"] = longest;
    state.counters["most_requests_under_way"] = mostUnderWay;
    state.counters["device_requests_seen"] = world->cloudDevices().deviceRequests();
  }
  account::UserLoginModel::shareManager().setToken({});
}
BENCHMARK(DeviceListOf15000AtRest)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
