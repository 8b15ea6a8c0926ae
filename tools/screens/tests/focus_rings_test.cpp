// Every screen of the catalogue walked by Tab as the app builds it: each stop the keys reach is
// seen and draws the ring round itself, and a pop-up that Escape closes leaves the focus on a
// control the user sees, where the next key goes on from.
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_volume.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/view_controller.h"
#include "profile/web_engine_setup.h"
#include "screen_registry.h"
#include "ui_foundation/select_mask_view.h"

namespace {

using platform::testing::waitUntil;

// The help page's web engine needs its setup before the application object, made in main, and
// no GPU (Xvfb has none).
const bool webEngineReady = [] {
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  profile::prepareWebEngine();
  return true;
}();

// A long list is walked as far as this many rows: its rows are alike.
constexpr int kMostStops = 40;

// The pop-up that holds the keys in `window`, as the pop-up test finds it.
QWidget* popUpIn(ui::Window& window) {
  QWidget* front = ui::KeyboardNavigation::front(window);
  if (auto* alert = qobject_cast<ui::AlertController*>(front))
    return alert->appearance() == ui::ViewController::Appearance::Appeared ? alert : nullptr;
  if (front && window.hasOverlay(front) && front->isVisible()) return front;
  for (auto* sheet : window.findChildren<SelectMaskView*>()) {
    if (sheet->isMenuShown() && sheet->isVisible()) return sheet;
  }
  return nullptr;
}

// Whether the two looks differ at a point more than a repaint's rounding: the ring's colour
// may be dimmed by a layer over the screen (a busy indicator), so the change is what counts.
bool changed(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
             std::abs(qBlue(a) - qBlue(b)) >
         60;
}

// Where `control` is seen in its window.
QRect seenPlace(const QWidget& control) {
  const QRect visible = control.visibleRegion().boundingRect();
  return QRect(control.mapTo(control.window(), visible.topLeft()), visible.size());
}

// Whether `focused` (the window with the focus on `control`, seen at `place`) shows a ring round
// it that `unfocused` (the same window, the focus taken away) does not: points that changed with
// the focus, as many as half the box they make measures round, on its sides.
bool ringRound(const QRect& place, const QImage& focused, const QImage& unfocused) {
  const QRect around = place.adjusted(-3, -3, 3, 3) & focused.rect();
  std::vector<QPoint> ring;
  for (int y = around.top(); y <= around.bottom(); ++y) {
    for (int x = around.left(); x <= around.right(); ++x) {
      if (changed(focused.pixel(x, y), unfocused.pixel(x, y))) ring.emplace_back(x, y);
    }
  }
  if (ring.empty()) return false;
  QRect box(ring.front(), QSize(1, 1));
  for (const QPoint& p : ring) box |= QRect(p, QSize(1, 1));
  if (box.width() < 6 || box.height() < 6) return false;
  // Round the whole box (a line, a corner or a few dots are no ring), on its sides: three at
  // least, as a bar over the window's foot may cover a tall row's lower edge.
  if (qsizetype(ring.size()) < box.width() + box.height()) return false;
  const auto side = [&](auto near) { return std::count_if(ring.begin(), ring.end(), near) >= 3; };
  return side([&](const QPoint& p) { return p.y() <= box.top() + 2; }) +
             side([&](const QPoint& p) { return p.y() >= box.bottom() - 2; }) +
             side([&](const QPoint& p) { return p.x() <= box.left() + 2; }) +
             side([&](const QPoint& p) { return p.x() >= box.right() - 2; }) >=
         3;
}

std::string describe(const QWidget* w) {
  if (!w) return "nothing";
  QString text = w->metaObject()->className();
  if (!w->objectName().isEmpty()) text += " " + w->objectName();
  if (auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
    text += " \"" + button->text() + "\"";
  const QRect at = seenPlace(*w);
  return (text +
          QString(" at %1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()))
      .toStdString();
}

void pressTab(ui::Window& window) {
  QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
  QApplication::processEvents();
}

// Whether `menu`, which keeps the focus while the keys walk its items, marks the item they are
// on: the menu as it stands compared with the same menu with no item selected.
bool showsSelection(QMenu& menu) {
  QAction* selected = menu.activeAction();
  if (!selected) return false;
  const QImage marked = menu.grab().toImage();
  menu.setActiveAction(nullptr);
  QApplication::processEvents();
  const QImage unmarked = menu.grab().toImage();
  menu.setActiveAction(selected);
  QApplication::processEvents();
  return ringRound(menu.actionGeometry(selected), marked, unmarked);
}

// Whether `stop`, which has the focus, shows its ring: the window round the stop as it stands
// is compared with the same, scrolled alike, the focus taken away for the moment. Only the
// stop's surroundings are drawn: the whole window twice a stop made most of the walk's time.
// A pop-up that goes in that moment (a tip timing out) hands the keys back to the screen, and
// the shot without the focus would show a ring: the pair is taken again.
bool showsRing(ui::Window& window, QWidget& stop) {
  if (auto* menu = qobject_cast<QMenu*>(&stop)) return showsSelection(*menu);
  const QRect place = seenPlace(stop);
  const QRect around = place.adjusted(-8, -8, 8, 8) & window.rect();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const QImage focused = window.grab(around).toImage();
    stop.clearFocus();
    QApplication::processEvents();
    const bool keysStayedAway = !QApplication::focusWidget();
    const QImage unfocused = window.grab(around).toImage();
    stop.setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (keysStayedAway) return ringRound(place.translated(-around.topLeft()), focused, unfocused);
  }
  ADD_FAILURE() << "the keys came back to the screen each time " << describe(&stop)
                << " let them go";
  return false;
}

// Tabs round what is in front of `window` and checks each stop as the keys reach it; returns
// how many it met.
int walkStops(ui::Window& window) {
  std::vector<QPointer<QWidget>> stops;
  for (int i = 0; i < kMostStops; ++i) {
    pressTab(window);
    QWidget* focus = QApplication::focusWidget();
    // A screen with nothing to stop at (a picture) keeps the keys from what is behind, itself
    // no stop.
    if (stops.empty() && (!focus || (qobject_cast<ui::ViewController*>(focus) &&
                                     (focus->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)))
      return 0;
    if (!focus) {
      ADD_FAILURE() << "Tab after " << describe(stops.back().data())
                    << " left the focus on nothing";
      break;
    }
    // The pop-up that holds the keys, with nothing in it to press (an alert that goes by itself).
    if (focus == ui::KeyboardNavigation::front(window)) return 0;
    // Round to the first stop, or held by the only one.
    if (!stops.empty() && (focus == stops.front() || focus == stops.back())) break;
    // A list's rows further on than the window shows are walked by the keyboard walk: here
    // the walk goes as far as the screen shows.
    if (focus->visibleRegion().isEmpty() || !window.rect().contains(seenPlace(*focus))) break;
    stops.emplace_back(focus);
    EXPECT_TRUE(showsRing(window, *focus))
        << describe(focus) << " has the focus but no ring round it";
  }
  return int(stops.size());
}

class FocusRings : public ::testing::TestWithParam<const screens::Entry*> {};

TEST_P(FocusRings, EveryStopShowsItsRingAndAClosedPopUpLeavesTheFocusOnAControl) {
  screens::Stage stage;
  // The catalogue runs beside the sound tests, on their sound server: a screen that sets the
  // system volume must not set theirs.
  const std::optional<float> volume = platform::SystemVolume::volume();
  GetParam()->render(stage);
  EXPECT_EQ(platform::SystemVolume::volume(), volume) << "the screen changed the tests' volume";
  ui::Window& window = stage.window();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The screen as it stands once its entrance is over (a pop-up coming, then growing in and
  // taking the keys). A spinner turns for good: it is no entrance.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  waitUntil([&] {
    const auto animations = window.findChildren<QAbstractAnimation*>();
    const auto views = window.findChildren<QWidget*>();
    return std::none_of(animations.begin(), animations.end(),
                        [](QAbstractAnimation* a) {
                          return a->state() == QAbstractAnimation::Running && a->loopCount() != -1;
                        }) &&
           std::none_of(views.begin(), views.end(),
                        [](QWidget* v) { return ui::runningLookAnimation(v).has_value(); });
  });
  ASSERT_TRUE(platform::testing::drainMainQueue());
  walkStops(window);
  QPointer<QWidget> popUp = popUpIn(window);
  if (!popUp) return;
  QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !popUp || popUpIn(window) != popUp; }))
      << "Escape left the pop-up up: " << describe(popUp.data());
  // The focus may land with the pop-up's closing animation.
  waitUntil([] { return QApplication::focusWidget() && QApplication::focusWidget()->isVisible(); },
            2000);
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus && focus->isVisible())
      << "closing the pop-up left the focus on " << describe(focus);
  if (ui::KeyboardNavigation::isStop(*focus)) return;
  // Only a screen with nothing to stop at (a picture) keeps the keys on itself: Tab finds no
  // control there either.
  const std::string closedOn = describe(focus);
  pressTab(window);
  focus = QApplication::focusWidget();
  EXPECT_FALSE(focus && ui::KeyboardNavigation::isStop(*focus))
      << "closing the pop-up left the focus on " << closedOn << ", which Tab never stops at";
}

// The catalogue in contiguous parts, one to a process (FOCUS_RINGS_PART "k/n"; without it, the
// whole): a file's screens often share a capture made once a process, and the live screen's
// takes half a minute, so they stay in one part.
std::vector<const screens::Entry*> catalogue() {
  const std::vector<screens::Entry>& all = screens::registry();
  size_t from = 0;
  size_t to = all.size();
  const QByteArray part = qgetenv("FOCUS_RINGS_PART");
  if (const qsizetype slash = part.indexOf('/'); slash > 0) {
    const size_t k = part.left(slash).toUInt();
    const size_t n = part.mid(slash + 1).toUInt();
    if (k < n) {
      from = all.size() * k / n;
      to = all.size() * (k + 1) / n;
    }
  }
  std::vector<const screens::Entry*> entries;
  for (size_t i = from; i < to; ++i) entries.push_back(&all[i]);
  return entries;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FocusRings, ::testing::ValuesIn(catalogue()),
                         [](const ::testing::TestParamInfo<const screens::Entry*>& info) {
                           return info.param->name;
                         });

}  // namespace
