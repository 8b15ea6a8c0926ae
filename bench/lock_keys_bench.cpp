// A full key list read by the key screen (the list, then 150 users one at a time: 151 lock
// messages out and answers back) against 151 bare 124/125 round trips over the same relay
// session to the simulated lock, in the same run. The difference is the screen's own cost:
// the hop to main per answer, reading the frame, the record and the table.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "devices/device_model.h"
#include "link/connect_sever_manager.h"
#include "link/connect_sever_manager_delegate.h"
#include "local_world.h"
#include "lock_key_store.h"
#include "lock_keys/key_battery_view.h"
#include "lock_keys/keys_manager_controller.h"
#include "lock_keys/lock_package.h"
#include "lock_keys/open_keys_manager.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/window.h"
#include "wire/command.h"

namespace {

constexpr int kUsers = 150;
constexpr const char* kUid = devsim::LockKeyStore::kSeededLock;

// Runs main until `done`; polls, since some of what it waits for (the link's flag) posts nothing.
void spinUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The world, a lock with 150 users and its relay session, as the lock's settings leave it.
struct Lock {
  devsim::LocalWorld world;
  std::shared_ptr<devices::DeviceModel> device = std::make_shared<devices::DeviceModel>();
  std::shared_ptr<devlink::ConnectSeverManager> link = devlink::ConnectSeverManager::shareManager();

  Lock() {
    auto& store = world->lockKeys();
    store.clear();
    for (uint16_t id = 1; id <= kUsers; ++id) store.addUser(id, 0x01);
    device->uuid = kUid;
    device->deviceAccessToken = QString::fromStdString(world->devices().find(kUid)->token());
    link->connectSeverWithDevUid(kUid, device->deviceAccessToken.toStdString(), false);
    spinUntil([&] { return link->isconnected(); });
    window.setRootViewController(nav);
    window.show();
  }

  // One key screen for every run: a screen that goes closes the lock's session with it.
  lock_keys::KeysManagerController& screen() {
    if (!screen_) screen_ = lock_keys::openKeysManager(*nav, device);
    return *screen_;
  }

  std::shared_ptr<ui::NavigationController> nav =
      std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  ui::Window window;

 private:
  std::shared_ptr<lock_keys::KeysManagerController> screen_;
};

Lock& lock() {
  static auto* shared = new Lock;
  return *shared;
}

void KeyScreenFullRead(benchmark::State& state) {
  Lock& l = lock();
  lock_keys::KeysManagerController* screen = &l.screen();
  // The lock's power byte as last set; it outlives one run of this function, as the screen does.
  static uint8_t power = 0xD0;
  auto settle = [&] {
    // The power answer ends the read's traffic; each read asks a level of its own to wait for.
    spinUntil([&] {
      return !screen->refreshControl()->isRefreshing() &&
             screen->batteryView()->level() == (power & 0x7F);
    });
  };
  settle();
  for (auto _ : state) {
    state.PauseTiming();
    power = power == 0xD0 ? 0xCF : 0xD0;
    l.world->lockKeys().setPower(power);
    state.ResumeTiming();
    screen->refreshControl()->beginRefreshing();
    screen->getKeysList();
    spinUntil([&] { return !screen->refreshControl()->isRefreshing(); });
    state.PauseTiming();
    if (screen->dataSource().size() != kUsers) state.SkipWithError("rows missing");
    settle();
    state.ResumeTiming();
  }
  state.counters["round_trips"] = kUsers + 1;
}
BENCHMARK(KeyScreenFullRead)->UseRealTime()->Unit(benchmark::kMillisecond);

// Counts the lock's answers on the relay thread and wakes the sender.
class Answers : public devlink::ConnectSeverManagerDelegate {
 public:
  void didRevData(const uint8_t*, int, int type) override {
    if (type != lock_keys::CommandCodeLockPackageReply) return;
    std::lock_guard lock(mutex_);
    ++count_;
    arrived_.notify_all();
  }
  void waitFor(long n) {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return count_ >= n; });
  }
  long count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  long count_ = 0;
};

void BareLockRoundTrips(benchmark::State& state) {
  Lock& l = lock();
  auto answers = std::make_shared<Answers>();
  l.link->setDelegate(answers);
  std::vector<QByteArray> frames{lock_keys::getKeysList()};
  for (uint16_t id = 1; id <= kUsers; ++id) {
    frames.push_back(lock_keys::getkeyUserRegisterWithUserID(id));
  }
  long expected = answers->count();
  for (auto _ : state) {
    for (const QByteArray& frame : frames) {
      l.link->sendDataWithCmd(
          lock_keys::CommandCodeLockPackage,
          {reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size())});
      answers->waitFor(++expected);
    }
  }
  state.counters["round_trips"] = double(frames.size());
}
BENCHMARK(BareLockRoundTrips)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
