#include "platform/main_queue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>

#include "platform/loop_queue.h"

namespace platform {
namespace {

// Lives as long as the process. The main thread makes it as the application starts, before any
// other thread can hand work to it, so that its making is seen to come first.
LoopQueue& mainLoop() {
  static auto* queue = new LoopQueue(QCoreApplication::instance()->thread());
  return *queue;
}

void makeMainLoop() { mainLoop(); }
Q_COREAPP_STARTUP_FUNCTION(makeMainLoop)

}  // namespace

struct TimerHandle::State {
  std::atomic<bool> active{true};
  QTimer* timer = nullptr;  // touched on the main thread only
};

void TimerHandle::cancel() {
  if (!state_ || !state_->active.exchange(false)) return;
  MainQueue::async([state = state_] {
    if (state->timer) {
      state->timer->deleteLater();
      state->timer = nullptr;
    }
  });
}

bool TimerHandle::active() const { return state_ && state_->active.load(); }

void MainQueue::async(std::function<void()> work) {
  if (!QCoreApplication::instance()) return;  // no event loop will ever run it
  mainLoop().async(std::move(work));
}

TimerHandle MainQueue::after(int ms, std::function<void()> work) {
  return schedule(ms, false, std::move(work));
}

TimerHandle MainQueue::every(int ms, std::function<void()> work) {
  return schedule(ms, true, std::move(work));
}

TimerHandle MainQueue::schedule(int ms, bool repeat, std::function<void()> work) {
  auto state = std::make_shared<TimerHandle::State>();
  async([state, ms, repeat, work = std::move(work)] {
    if (!state->active) return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    state->timer = timer;
    QObject::connect(timer, &QTimer::timeout, timer, [state, repeat, work] {
      if (!state->active) return;
      if (!repeat) {
        state->active = false;
        state->timer->deleteLater();
        state->timer = nullptr;
      }
      work();
    });
    timer->start(std::max(ms, 0));
  });
  return TimerHandle(state);
}

bool MainQueue::isMain() {
  auto* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace platform
