// The share group list with 1,000 groups and the change screen of a group among 1,000 friends,
// from the simulated cloud: the time from the list's appearance to its table filled, against
// the bare list GET in the same run; and from the change screen's push to its friends ticked,
// against its two bare GETs (the group's rows, then the friends) sent one after the other.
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
#include "cloud_devices.h"
#include "cloud_friends.h"
#include "cloud_shares.h"
#include "frame_times.h"
#include "local_world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/window.h"
#include "sharing/share_group_manager_view_controller.h"
#include "sharing/share_requests.h"
#include "sharing/share_setting_view_controller.h"

namespace {

constexpr int kGroups = 1000;
constexpr int kFriends = 1000;
constexpr int kRuns = 15;

void spinUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The demo user with 1,000 friends and 1,000 groups of one to ten of them on the back door.
void seed(devsim::World& world) {
  const auto demo = *world.accounts().userNamed(devsim::CloudAccounts::kDemoUser);
  std::vector<int64_t> friends;
  for (int i = 0; i < kFriends; ++i) {
    devsim::CloudAccount other;
    other.username = "bench" + std::to_string(i);
    other.realName = "Bench " + std::to_string(i);
    friends.push_back(world.accounts().add(other).id);
    world.friends().befriend(demo.id, friends.back());
  }
  for (int g = 0; g < kGroups; ++g) {
    devsim::ShareGroup group{demo.id,
                             "Group " + std::to_string(g),
                             devsim::CloudDevices::kSecondDoorbell,
                             {},
                             {"See_video"},
                             0,
                             0};
    for (int m = 0; m <= g % 10; ++m) group.members.push_back(friends[size_t((g + m) % kFriends)]);
    world.shares().add(group);
  }
  auto& session = account::UserLoginModel::shareManager();
  session.setUsername(QString::fromStdString(demo.username));
  session.setToken(QString::fromStdString(demo.token));
  session.setUser_id(demo.id);
}

// Sends a bare GET and waits for its reply, with nothing done with it.
double bareGets(const std::vector<QString>& urls) {
  QElapsedTimer t;
  t.start();
  for (const QString& url : urls) {
    std::atomic<bool> done{false};
    account::MyHttpManneger::shareManneger().getHttpsRequestWithUrl(
        url, account::UserLoginModel::shareManager().token(),
        [&done](const auto&, const auto&, const auto&) { done = true; });
    spinUntil([&] { return done.load(); });
  }
  return t.nsecsElapsed() / 1e6;
}

void ShareGroups(benchmark::State& state) {
  devsim::LocalWorld world;
  seed(*world);
  for (auto _ : state) {
    ui::Window window;
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window.setRootViewController(nav);
    window.show();
    std::vector<double> list, listBare, change, changeBare;
    for (int run = 0; run < kRuns; ++run) {
      QElapsedTimer t;
      t.start();
      auto groups = std::make_shared<sharing::ShareGroupManagerViewController>();
      nav->pushViewController(groups, false);
      spinUntil([&] {
        return groups->refreshHeader() && !groups->refreshHeader()->isRefreshing() &&
               groups->dataSource().size() == size_t(kGroups);
      });
      window.repaint();
      list.push_back(t.nsecsElapsed() / 1e6);
      listBare.push_back(bareGets({sharing::ShareRequests::groupListUrl()}));

      t.restart();
      auto settings = std::make_shared<sharing::ShareSettingViewController>();
      sharing::ShareDeviceInfoModel group;
      group.group_name = "Group 9";
      settings->setIsModify(true);
      settings->setShareGroupModel(group);
      nav->pushViewController(settings, false);
      spinUntil([&] { return settings->dataSource().size() >= size_t(kFriends); });
      window.repaint();
      change.push_back(t.nsecsElapsed() / 1e6);
      changeBare.push_back(bareGets({sharing::ShareRequests::groupRowsUrl("Group 9"),
                                     sharing::ShareRequests::friendListUrl()}));
      nav->popToRootViewController(false);
      QCoreApplication::processEvents();
    }
    state.counters["list_p50_ms"] = median(list);
    state.counters["list_bare_p50_ms"] = median(listBare);
    state.counters["list_ratio"] = median(list) / median(listBare);
    state.counters["change_p50_ms"] = median(change);
    state.counters["change_bare_p50_ms"] = median(changeBare);
    state.counters["change_ratio"] = median(change) / median(changeBare);
  }
}
BENCHMARK(ShareGroups)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
