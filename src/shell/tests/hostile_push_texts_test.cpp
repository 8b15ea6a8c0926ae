#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>
#include <algorithm>
#include <functional>

#include "call_test_support.h"
#include "live/call_view.h"
#include "platform/application.h"
#include "platform/bounded_text.h"
#include "platform/call_screen_desktop.h"
#include "platform/call_screen_panel.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "platform/user_notifications.h"
#include "shell/call_kit_manager.h"
#include "shell/call_manager.h"
#include "shell/push_event_handler.h"

namespace {

using call_test::doorbellPush;
using platform::testing::drainMainQueue;
using platform::testing::waitUntil;

// Far more than showing a cut text takes even on a loaded machine: a guard against the window
// hanging on a push, no measure of speed.
constexpr qint64 kHangUs = 5'000'000;

// The longest turn of the main loop while the watch lives: a zero timer fires once a turn, so
// the longest gap between two firings is the longest the window could not have repainted.
class LoopWatch {
 public:
  LoopWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    clock_.start();
    timer_.start(0);
  }
  qint64 longestUs() {
    tick();
    return longest_ / 1000;
  }

 private:
  void tick() {
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Whether a widget has painted since the watch began.
class PaintSeen : public QObject {
 public:
  explicit PaintSeen(QWidget* widget) { widget->installEventFilter(this); }
  bool seen() const { return seen_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    seen_ = seen_ || event->type() == QEvent::Paint;
    return false;
  }

 private:
  bool seen_ = false;
};

// The shown label in `root` whose text starts with `start`, if any.
ui::Label* labelShowing(const QWidget* root, const QString& start) {
  for (ui::Label* label : root->findChildren<ui::Label*>()) {
    if (label->isVisible() && label->text().startsWith(start)) return label;
  }
  return nullptr;
}

// Each face a push puts on the window, shown from pushes of ordinary texts and from pushes whose
// texts are far longer than any window holds: those show cut, and the window goes on.
class HostilePushTexts : public ::testing::Test {
 protected:
  HostilePushTexts() {
    platform::Application::shared().setApplicationState(platform::Application::State::Active);
    window.setRootViewController(navigation);
    window.makeKeyAndVisible();
  }
  ~HostilePushTexts() override {
    live::CallView::hidden();
    if (navigation->presentedViewController()) navigation->dismissViewController(false);
    EXPECT_TRUE(drainMainQueue());
  }

  struct Texts {
    QString name;
    QString message;
  };
  struct Face {
    const char* name;
    std::function<void(const Texts&)> deliver;
    std::function<QWidget*()> button;  // one of the face's buttons, once it shows
  };
  // What one push cost the main loop: its longest turn from the push to its name's first
  // paint, and in a repaint of its name.
  struct Costs {
    ui::Label* title = nullptr;
    qint64 shownUs = 0;
    qint64 repaintUs = 0;
  };
  static constexpr int kRounds = 2;

  // One push of `texts` shown and its name repainted; no title when it did not show.
  Costs measure(const Face& face, const Texts& texts) {
    Costs costs;
    const QString start = texts.name.left(platform::kMaxPeerNameLength - 1);
    {
      LoopWatch watch;
      face.deliver(texts);
      const bool shown =
          waitUntil([&] { return (costs.title = labelShowing(&window, start)) != nullptr; }) &&
          painted(costs.title);
      costs.shownUs = watch.longestUs();
      if (!shown) return {nullptr, costs.shownUs, 0};
    }
    LoopWatch watch;
    if (!painted(costs.title)) costs.title = nullptr;
    costs.repaintUs = watch.longestUs();
    return costs;
  }
  // Asks `label` to paint and waits until it has.
  static bool painted(ui::Label* label) {
    PaintSeen paint(label);
    label->update();
    return waitUntil([&] { return paint.seen(); });
  }

  ui::Window window;
  std::shared_ptr<ui::NavigationController> navigation =
      std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  shell::PushEventHandler tips{nullptr};
  std::shared_ptr<platform::DesktopCallScreen> callScreen =
      std::make_shared<platform::DesktopCallScreen>(nullptr);
  std::shared_ptr<shell::CallKitManager> system = shell::CallKitManager::create(callScreen);
  std::shared_ptr<shell::CallManager> inApp =
      shell::CallManager::create(std::make_shared<platform::FakeUserNotifications>());
};

TEST_F(HostilePushTexts, ShowCutAndDoNotHoldTheWindow) {
  const Face faces[] = {
      {"tips alert (type 20)",
       [&](const Texts& t) {
         tips.handlePushEvents({{"type", 20},
                                {"uid", "PLDOORBELL0000000001"},
                                {"aps", QVariantMap{{"name", t.name}, {"message", t.message}}}});
       },
       [&]() -> QWidget* {
         auto* alert = dynamic_cast<ui::AlertController*>(navigation->presentedViewController());
         return alert ? alert->buttonAt(0) : nullptr;
       }},
      {"ringing call panel",
       [&](const Texts& t) {
         system->handleIncomingCall(doorbellPush(QUuid::createUuid(), t.name));
       },
       [&]() -> QWidget* {
         auto* panel = callScreen->panel(system->uuid());
         return panel ? panel->answerButton() : nullptr;
       }},
      {"in-app call view",
       [&](const Texts& t) {
         inApp->handleIncomingCall(doorbellPush(QUuid::createUuid(), t.name));
       },
       [] { return static_cast<QWidget*>(live::CallView::instance()->confirmButton()); }},
  };
  // A tips push with a 450 KiB name and message, a doorbell's with a 1 MiB name, in turns with
  // ordinary ones; each round's name its own, so that its face is told from the last one's.
  const auto hostile = [](int kib, int round) {
    const QChar letter('a' + round);
    return Texts{QString(kib << 10, letter), QString(kib << 10, letter.toUpper())};
  };
  const auto ordinary = [](int round) {
    return Texts{QStringLiteral("Front door %1").arg(round), QStringLiteral("Ding")};
  };
  const int kib[] = {450, 1024, 1024};
  for (size_t i = 0; i < std::size(faces); ++i) {
    const Face& face = faces[i];
    SCOPED_TRACE(face.name);
    for (int round = 0; round < kRounds; ++round) {
      const Costs usual = measure(face, ordinary(round));
      ASSERT_TRUE(usual.title) << "shown from an ordinary push";
      const Texts texts = hostile(kib[i], round);
      const Costs cut = measure(face, texts);
      ASSERT_TRUE(cut.title && cut.title->text().size() == platform::kMaxPeerNameLength)
          << "the name shown cut; the main loop was held " << cut.shownUs / 1000 << " ms";
      EXPECT_TRUE(cut.title->text().endsWith(QChar(0x2026)));
      EXPECT_LE(cut.shownUs, kHangUs) << "the window held to show it";
      EXPECT_LE(cut.repaintUs, kHangUs) << "the window held to repaint it";
    }
    QWidget* button = face.button();
    ASSERT_TRUE(button);
    EXPECT_TRUE(window.rect().contains(QRect(button->mapTo(&window, QPoint()), button->size())))
        << "its buttons on the window";
  }
  auto* alert = dynamic_cast<ui::AlertController*>(navigation->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message().size(), platform::kMaxPeerMessageLength);
}

}  // namespace
