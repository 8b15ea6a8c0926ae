/*
 * Runs the slides and delays on the main loop, with a Qt animation for the first and a main queue
 * timer for the second. Each call hands back a closure that cancels just that run.
 */
#include "live/overlay_timeline.h"

#include <QPointer>
#include <QVariantAnimation>

#include "platform/main_queue.h"

namespace live {
namespace {

class MainLoopTimeline : public OverlayTimeline {
 public:
  Cancel animate(int ms, std::function<void(qreal)> step, std::function<void()> done) override {
    auto* animation = new QVariantAnimation;
    animation->setDuration(ms);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, animation,
                     [step](const QVariant& v) { step(v.toReal()); });
    QObject::connect(animation, &QVariantAnimation::finished, animation,
                     [done = std::move(done)] { done(); });
    // The animation deletes itself once it ends or is stopped, so the cancel closure holds a
    // QPointer and does nothing when called late.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    QPointer<QVariantAnimation> running(animation);
    return [running] {
      if (!running) return;
      // Disconnecting before the stop keeps step and done from running once the cancel is called.
      running->disconnect();
      running->stop();
    };
  }

  Cancel after(int ms, std::function<void()> work) override {
    platform::TimerHandle handle = platform::MainQueue::after(ms, std::move(work));
    return [handle]() mutable { handle.cancel(); };
  }
};

}  // namespace

std::shared_ptr<OverlayTimeline> OverlayTimeline::mainLoop() {
  static auto timeline = std::make_shared<MainLoopTimeline>();
  return timeline;
}

}  // namespace live
