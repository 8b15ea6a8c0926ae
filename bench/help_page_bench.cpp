// The help page: from the Me menu's help row tapped in code to the page finished, the first
// open of the run (the web engine starts) and later ones (p50), against a bare QWebEngineView
// loading the same page in the same run; and the memory the first open adds. The page comes from
// the simulated world's help server on loopback; window on the offscreen platform, no GPU.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QWebEngineView>
#include <algorithm>
#include <memory>
#include <vector>

#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "frame_times.h"
#include "local_world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "profile/my_view_controller.h"
#include "profile/web_engine_setup.h"
#include "profile/web_view_controller.h"

namespace {

devsim::World& world() {
  static auto* local = new devsim::LocalWorld;
  return **local;
}

// Resident memory in KiB, from /proc.
double residentKiB() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble();
  return 0;
}

struct MeTab {
  MeTab() {
    world().applyToConfig();
    me = std::make_shared<profile::MyViewController>(profile::MyViewController::Factory(), [this] {
      page = std::make_shared<profile::WebViewController>();
      return page;
    });
    auto tabs = std::make_shared<ui::TabBarController>();
    nav = std::make_shared<ui::NavigationController>(me);
    tabs->setViewControllers(
        {std::make_shared<ui::ViewController>(), std::make_shared<ui::ViewController>(), nav});
    tabs->setSelectedIndex(2);
    window.setRootViewController(tabs);
    window.show();
    QCoreApplication::processEvents();
  }
  // Taps the help row and waits until the page has finished; false when it failed.
  bool open() {
    me->didSelectRow(me->myTableView(), {0, profile::MyViewController::Help});
    QSignalSpy ended(page.get(), &profile::WebViewController::loadEnded);
    return ended.wait(30000) && ended.first().at(0).toBool();
  }
  void close() {
    nav->popViewController(false);
    page.reset();
    QCoreApplication::processEvents();
  }

  ui::Window window;
  std::shared_ptr<profile::MyViewController> me;
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<profile::WebViewController> page;
};

// A bare view made in an open window of the same size, as the help page is made in the app's.
bool bareLoad(QWidget& window) {
  QWebEngineView view(&window);
  view.resize(window.size());
  view.show();
  QSignalSpy finished(&view, &QWebEngineView::loadFinished);
  view.load(QUrl(QString::fromStdString(world().helpUrl())));
  return finished.wait(30000) && finished.first().at(0).toBool();
}

void BM_HelpRowFirstOpen(benchmark::State& state) {
  for (auto _ : state) {
    MeTab tab;
    const double before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    if (!tab.open()) state.SkipWithError("the help page did not load");
    state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    state.counters["added_MiB"] = (residentKiB() - before) / 1024;
    tab.close();
  }
}
BENCHMARK(BM_HelpRowFirstOpen)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Later opens of the help row and loads of the bare view, taken in turns so that the machine's
// changing load falls on both alike.
void BM_HelpRowAgainstBareView(benchmark::State& state) {
  MeTab tab;
  ui::Window bareWindow;
  bareWindow.show();
  std::vector<double> help, bare;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    if (!tab.open()) state.SkipWithError("the help page did not load");
    help.push_back(timer.nsecsElapsed() / 1e6);
    tab.close();
    timer.restart();
    if (!bareLoad(bareWindow)) state.SkipWithError("the page did not load");
    bare.push_back(timer.nsecsElapsed() / 1e6);
  }
  state.counters["help_p50_ms"] = median(help);
  state.counters["bare_p50_ms"] = median(bare);
  state.counters["ratio"] = median(help) / median(bare);
}
BENCHMARK(BM_HelpRowAgainstBareView)->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  profile::prepareWebEngine();
  QApplication app(argc, argv);
  auto& session = account::UserLoginModel::shareManager();
  const auto demo = *world().accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  session.setUsername(QString::fromStdString(demo.username));
  session.setToken(QString::fromStdString(demo.token));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
