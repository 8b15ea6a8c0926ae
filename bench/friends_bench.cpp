// The friend list with 1,000 received requests, 1,000 sent requests and 1,000 friends from the
// simulated cloud: the time from a refresh begun in code to the table filled (p50 over the
// runs), against the three bare list GETs sent at once in the same run; and every frame of a
// scroll through all rows. Frames are painted through the window's backing store on the
// offscreen platform, as the app's main thread paints them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "account/my_http_manneger.h"
#include "account/user_login_model.h"
#include "cloud_accounts.h"
#include "cloud_friends.h"
#include "frame_times.h"
#include "friends/friend_manager_view_controller.h"
#include "local_world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace {

constexpr int kRowsPerList = 1000;
constexpr int kRuns = 15;

// The demo user with 1,000 of each kind of row.
devsim::CloudAccount seed(devsim::World& world) {
  const auto demo = *world.accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  auto& friends = world.friends();
  friends.clear();
  for (int i = 0; i < 3 * kRowsPerList; ++i) {
    devsim::CloudAccount other;
    other.username = "bench" + std::to_string(i);
    const int64_t id = world.accounts().add(other).id;
    if (i < kRowsPerList)
      friends.add({0, id, demo.id});
    else if (i < 2 * kRowsPerList)
      friends.add({0, demo.id, id});
    else
      friends.befriend(demo.id, id);
  }
  auto& session = account::UserLoginModel::shareManager();
  session.setUsername(QString::fromStdString(demo.username));
  session.setToken(QString::fromStdString(demo.token));
  session.setUser_id(demo.id);
  return demo;
}

void FriendListRefresh(benchmark::State& state) {
  devsim::LocalWorld world;
  seed(*world);
  for (auto _ : state) {
    ui::Window window;
    auto list = std::make_shared<friends::FriendManagerViewController>();
    window.setRootViewController(std::make_shared<ui::NavigationController>(list));
    window.show();
    spin(50);
    while (list->isRefreshing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::vector<double> refresh, bare;
    for (int run = 0; run < kRuns; ++run) {
      QElapsedTimer t;
      t.start();
      list->beginRefreshing();
      while (list->isRefreshing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      window.repaint();
      refresh.push_back(t.nsecsElapsed() / 1e6);

      std::atomic<int> done{0};
      t.restart();
      for (const char* path : {"/add/friend/share", "/add/share/friend", "/device/share/friend"}) {
        account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
            account::CloudAPIBaseURL() + path, account::UserLoginModel::shareManager().token(),
            [&done](const auto&, const auto&, const auto&) { ++done; });
      }
      while (done < 3) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      bare.push_back(t.nsecsElapsed() / 1e6);
    }
    state.counters["rows"] = static_cast<double>(list->dataSource().size());
    state.counters["refresh_p50_ms"] = median(refresh);
    state.counters["bare_gets_p50_ms"] = median(bare);

    const std::vector<double> frames = scrollThrough(window, *list->friTableView());
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["worst_frame_ms"] =
        frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    state.counters["over_16ms"] = static_cast<double>(
        std::count_if(frames.begin(), frames.end(), [](double f) { return f > 16; }));
  }
}
BENCHMARK(FriendListRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
