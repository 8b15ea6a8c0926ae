#include "platform/ui/keyboard_navigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <algorithm>

#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

constexpr char kKeyRole[] = "porchlightKeyRole";

// A click off the pop-up's card: on the overlay itself or on a layer that covers all of it
// (the dimmed surround), at the first corner that has one.
bool clickBeside(QWidget& overlay) {
  const QRect r = overlay.rect();
  for (const QPoint at :
       {QPoint(r.left() + 2, r.bottom() - 2), QPoint(r.right() - 2, r.bottom() - 2),
        QPoint(r.left() + 2, r.top() + 2), QPoint(r.right() - 2, r.top() + 2)}) {
    QWidget* target = overlay.childAt(at);
    if (!target) target = &overlay;
    if (target != &overlay && target->size() != overlay.size()) continue;
    const QPointF local = target->mapFrom(&overlay, QPointF(at));
    const QPointF global = overlay.mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return true;
  }
  return false;
}

// The topmost presented alert, if the window shows one.
AlertController* frontAlert(Window& window) {
  ViewController* screen = window.rootViewController();
  AlertController* alert = nullptr;
  while (screen) {
    if (auto* a = qobject_cast<AlertController*>(screen)) alert = a;
    screen = screen->presentedViewController();
  }
  return alert;
}

bool usable(const QWidget* w) { return w->isVisible() && w->isEnabled(); }

// Whether the user sees `control` in `scope`: some of it lies inside everything that holds it
// and nothing else of the scope (a panel, a sheet, a pop-up) lies over it there. A control
// scrolled out of its list counts as seen where the list shows, as the keys scroll it in.
bool seenIn(const QWidget& scope, const QWidget& control) {
  const QWidget* target = &control;
  QRect place(control.mapTo(&scope, QPoint()), control.size());
  for (const QWidget* holder = control.parentWidget(); holder && holder != &scope;
       holder = holder->parentWidget()) {
    const QRect bounds(holder->mapTo(&scope, QPoint()), holder->size());
    const auto* list = qobject_cast<const QAbstractScrollArea*>(holder->parentWidget());
    if (list && list->viewport() == holder && !place.intersects(bounds)) {
      target = holder;
      place = bounds;
    }
    place &= bounds;
    if (place.isEmpty()) return false;
  }
  // A few points across it: a control is seen where a click on it would reach it.
  for (const double fy : {0.5, 0.2, 0.8}) {
    for (const double fx : {0.5, 0.2, 0.8}) {
      const QPoint at(place.left() + int(place.width() * fx),
                      place.top() + int(place.height() * fy));
      const QWidget* hit = scope.childAt(at);
      if (hit && (hit == target || target->isAncestorOf(hit))) return true;
    }
  }
  return false;
}

// The button of `scope` the user sees that `role` presses.
QAbstractButton* buttonWithRole(QWidget& scope, KeyboardNavigation::KeyRole role) {
  for (auto* button : scope.findChildren<QAbstractButton*>()) {
    if (button->property(kKeyRole).toInt() == int(role) && usable(button) && seenIn(scope, *button))
      return button;
  }
  return nullptr;
}

// The controls under `parent` Tab stops at, in reading order: each widget's children top to
// bottom, then left to right, each followed by its own. A list's rows scrolled below the window's
// foot so come before what follows the list (the tab bar), as the list goes on there. `anchor`,
// when given, is listed in its place too, a stop or not.
void collectStops(const QWidget& scope, const QWidget& parent, QList<QWidget*>& stops,
                  const QWidget* anchor) {
  QList<QWidget*> children;
  for (QObject* child : parent.children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow() && w->isVisible()) children.append(w);
  }
  std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  for (QWidget* w : children) {
    if (w == anchor || (KeyboardNavigation::isStop(*w) && w->isEnabled() && seenIn(scope, *w)))
      stops.append(w);
    collectStops(scope, *w, stops, anchor);
  }
}

QList<QWidget*> tabStops(QWidget& scope, const QWidget* anchor = nullptr) {
  QList<QWidget*> stops;
  collectStops(scope, scope, stops, anchor);
  return stops;
}

// Brings a control that scrolled out of its list back into view.
void reveal(QWidget& control) {
  for (QWidget* w = control.parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(&control, 0, 0);
  }
}

// The innermost list in `scope` that holds `control`.
ScrollView* listHolding(const QWidget* control, const QWidget& scope) {
  for (QWidget* w = control ? control->parentWidget() : nullptr; w && w != &scope;
       w = w->parentWidget()) {
    if (auto* list = qobject_cast<ScrollView*>(w)) return list;
  }
  return nullptr;
}

// The first (`forward`) or last of `stops` inside `holder`.
QWidget* endStopIn(const QList<QWidget*>& stops, const QWidget& holder, bool forward) {
  QWidget* found = nullptr;
  for (QWidget* stop : stops) {
    if (stop != &holder && !holder.isAncestorOf(stop)) continue;
    found = stop;
    if (forward) break;
  }
  return found;
}

// Gives the focus back to a control that lost it by being disabled while it had it (a button
// that waits for the answer to its press), once it is enabled again, unless the keys went
// elsewhere meanwhile.
class FocusReturn : public QObject {
 public:
  explicit FocusReturn(QWidget* control) : QObject(control), control_(control) {
    control->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::EnabledChange || !control_->isEnabled()) return false;
    if (!QApplication::focusWidget() && control_->isVisible())
      control_->setFocus(Qt::OtherFocusReason);
    deleteLater();
    return false;
  }

 private:
  QWidget* control_;
};

// Gives the keys back as a part of a screen hides (returnKeysWhenHidden), and holds them while
// it shows when it has a cancel (holdKeysWhileShown).
class PanelKeys : public QObject {
  static constexpr char kName[] = "porchlightPanelKeys";

 public:
  PanelKeys(QWidget& panel, std::function<void()> cancel)
      : QObject(&panel), panel_(panel), cancel_(std::move(cancel)) {
    setObjectName(kName);
    panel.installEventFilter(this);
  }
  static PanelKeys* of(QWidget* panel) {
    return panel ? dynamic_cast<PanelKeys*>(
                       panel->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
                 : nullptr;
  }
  // The pop-up holding the keys in `screen`: the last shown that has a control to stop at.
  static QWidget* holding(QWidget& screen) {
    QWidget* found = nullptr;
    for (QObject* child : screen.findChildren<QObject*>(kName)) {
      auto* keys = dynamic_cast<PanelKeys*>(child);
      if (keys && keys->holds() && keys->panel_.isVisible() && !tabStops(keys->panel_).isEmpty())
        found = &keys->panel_;
    }
    return found;
  }
  bool holds() const { return bool(cancel_); }
  void cancel() const { cancel_(); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) shown();
    if (event->type() == QEvent::Hide) hidden();
    return false;
  }

 private:
  void shown() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == &panel_ || panel_.isAncestorOf(focus))) return;
    opener_ = focus;
    auto* window = qobject_cast<Window*>(panel_.window());
    if (!holds() || !window || KeyboardNavigation::front(*window) != &panel_) return;
    const QList<QWidget*> stops = tabStops(panel_);
    stops.first()->setFocus(Qt::OtherFocusReason);
  }
  void hidden() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != &panel_ && !panel_.isAncestorOf(focus))) return;
    auto* window = qobject_cast<Window*>(panel_.window());
    QWidget* next = opener_;
    if (!next || !usable(next) || !KeyboardNavigation::isStop(*next)) {
      next = window ? KeyboardNavigation::nearestStop(
                          *window, QRect(focus->mapTo(window, QPoint()), focus->size()))
                    : nullptr;
    }
    focus->clearFocus();
    if (next) next->setFocus(Qt::OtherFocusReason);
  }

  QWidget& panel_;
  std::function<void()> cancel_;
  QPointer<QWidget> opener_;
};

}  // namespace

void KeyboardNavigation::returnKeysWhenHidden(QWidget& panel) { new PanelKeys(panel, {}); }

void KeyboardNavigation::holdKeysWhileShown(QWidget& popUp, std::function<void()> cancel) {
  new PanelKeys(popUp, std::move(cancel));
}

QWidget* KeyboardNavigation::nearestStop(Window& window, const QRect& place) {
  QWidget* scope = front(window);
  if (!scope) return nullptr;
  const QPoint centre = place.center();
  QWidget* nearest = nullptr;
  qint64 best = 0;
  qint64 bestArea = 0;
  for (QWidget* stop : tabStops(*scope)) {
    const QRect r(stop->mapTo(&window, QPoint()), stop->size());
    const qint64 dx = std::max({r.left() - centre.x(), 0, centre.x() - r.right()});
    const qint64 dy = std::max({r.top() - centre.y(), 0, centre.y() - r.bottom()});
    const qint64 distance = dx * dx + dy * dy;
    const qint64 area = qint64(r.width()) * r.height();
    // Of two standing there, the one that fills its place: a row's button, not the row.
    if (!nearest || distance < best || (distance == best && area < bestArea)) {
      nearest = stop;
      best = distance;
      bestArea = area;
    }
  }
  return nearest;
}

void KeyboardNavigation::setKeyRole(QAbstractButton& button, KeyRole role) {
  button.setProperty(kKeyRole, int(role));
}

QWidget* KeyboardNavigation::front(Window& window) {
  // A pop-up the keys can act in; a passing one (a tip, a busy indicator) leaves them be.
  const QList<QWidget*> overlays = window.overlays();
  for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
    if (!tabStops(**it).isEmpty()) return *it;
  }
  ViewController* screen = window.rootViewController();
  // A presented screen on its way out, hidden already, no longer has the keys.
  while (screen && screen->presentedViewController() &&
         screen->presentedViewController()->parentWidget() == &window &&
         !screen->presentedViewController()->isHidden()) {
    screen = screen->presentedViewController();
  }
  if (QWidget* popUp = screen ? PanelKeys::holding(*screen) : nullptr) return popUp;
  return screen;
}

bool KeyboardNavigation::escape(Window& window) {
  // The topmost overlay still shown: one fading out has had its answer.
  QList<QWidget*> overlays = window.overlays();
  overlays.removeIf([](const QWidget* overlay) { return !overlay->isVisible(); });
  if (!overlays.isEmpty()) {
    if (QAbstractButton* cancel = buttonWithRole(*overlays.last(), KeyRole::Cancel)) {
      cancel->click();
      return true;
    }
    return clickBeside(*overlays.last());
  }
  if (PanelKeys* popUp = PanelKeys::of(front(window)); popUp && popUp->holds()) {
    popUp->cancel();
    return true;
  }
  if (AlertController* alert = frontAlert(window)) return alert->dismissWithKeyboard();
  if (isLandscape(DeviceOrientation::statusBarOrientation())) {
    DeviceOrientation::setOrientation(InterfaceOrientationPortrait);
    return true;
  }
  return goBack(window);
}

bool KeyboardNavigation::goBack(Window& window) {
  // Nothing is left from under a pop-up.
  if (!window.overlays().isEmpty() || frontAlert(window)) return false;
  if (PanelKeys* popUp = PanelKeys::of(front(window)); popUp && popUp->holds()) return false;
  ViewController* screen = window.visibleViewController();
  if (!screen) return false;
  if (screen->keyboardBack()) return true;
  NavigationController* nav = screen->navigationController();
  if (!nav || nav->topViewController() != screen || nav->isNavigationBarHidden()) return false;
  auto* button = qobject_cast<QAbstractButton*>(screen->navigationItem()->leftBarButtonItem());
  if (nav->viewControllers().size() < 2) {
    // A navigation of one screen, presented, is left by that screen's own back button.
    if (!button || !nav->presentingViewController()) return false;
  } else if (!button) {
    button = nav->navigationBar()->backButton();
  }
  if (!button->isVisible() || !button->isEnabled()) return false;
  button->click();
  return true;
}

bool KeyboardNavigation::enter(Window& window) {
  QWidget* scope = front(window);
  if (!scope) return false;
  if (QAbstractButton* button = buttonWithRole(*scope, KeyRole::Default)) {
    button->click();
    return true;
  }
  // An alert without buttons (one that goes by itself) goes as Escape sends it.
  auto* alert = qobject_cast<AlertController*>(scope);
  return alert && alert->actions().empty() && alert->dismissWithKeyboard();
}

bool KeyboardNavigation::fieldReturned(QWidget& field) {
  auto* window = qobject_cast<Window*>(field.window());
  QWidget* scope = window ? front(*window) : nullptr;
  if (!scope || !scope->isAncestorOf(&field)) return false;
  const QList<QWidget*> stops = tabStops(*scope);
  for (auto i = stops.indexOf(&field) + 1; i > 0 && i < stops.size(); ++i) {
    if (!qobject_cast<QLineEdit*>(stops[i])) continue;
    stops[i]->setFocus(Qt::TabFocusReason);
    return true;
  }
  return enter(*window);
}

bool KeyboardNavigation::moveFocus(Window& window, bool forward) {
  QWidget* scope = front(window);
  if (!scope) return false;
  QList<QWidget*> stops = tabStops(*scope);
  // With nothing to stop at the key is still used up: it must not reach what is behind.
  if (stops.isEmpty()) return true;
  QWidget* focus = QApplication::focusWidget();
  // Called as the control with the focus is hidden (a row deleted, a button swapped for its
  // progress): the focus goes to what stands in its place now, else to its nearest neighbour.
  if (focus && !focus->isVisible()) {
    const QRect place(focus->mapTo(&window, QPoint()), focus->size());
    // What went: the control itself, or the row or panel holding it. A screen that went is the
    // navigation's to hand the keys on from.
    const QWidget* gone = focus;
    for (const QWidget* w = focus; w && w != scope; w = w->parentWidget()) {
      if (w->isHidden()) gone = w;
    }
    const bool inFront = scope->isVisible() && scope->isAncestorOf(focus) &&
                         !qobject_cast<const ViewController*>(gone);
    focus->clearFocus();
    if (QWidget* near = inFront ? nearestStop(window, place) : nullptr)
      near->setFocus(Qt::OtherFocusReason);
    return true;
  }
  // Called as it is disabled: the focus waits for it rather than move on to another control
  // that the next Enter would press.
  if (focus && !focus->isEnabled()) {
    if (!focus->findChild<FocusReturn*>(QString(), Qt::FindDirectChildrenOnly))
      new FocusReturn(focus);
    focus->clearFocus();
    return true;
  }
  // From where the focus stands, also when its control took no keys any more (covered by a
  // panel, taking no touches while it counts down).
  const QList<QWidget*> walk = focus ? tabStops(*scope, focus) : stops;
  const auto at = walk.indexOf(focus);
  QWidget* next;
  if (at < 0) {
    next = forward ? walk.first() : walk.last();
  } else {
    const auto n = walk.size();
    next = walk[(at + (forward ? 1 : n - 1)) % n];
  }
  // A list makes only the rows near what it shows: the keys walk on through the rest of it
  // before they leave it, and come into it at its first row, or from behind at its last.
  if (ScrollView* list = listHolding(focus, *scope); list && !list->isAncestorOf(next)) {
    while (QWidget* made = list->makeNextForKeys(forward)) {
      if (QWidget* stop = endStopIn(tabStops(*scope), *made, forward)) {
        next = stop;
        break;
      }
    }
  } else if (list = listHolding(next, *scope);
             list && !list->isAncestorOf(focus) && list->scrollToEdgeForKeys(forward)) {
    stops = tabStops(*scope);
    if (QWidget* stop = endStopIn(stops, *list, forward)) next = stop;
  }
  const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
  if (next == focus) {
    // The only stop, given the focus as the window came up: Qt moves nothing and so marks no
    // move of the keys, and the ring would not show where they are.
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    if (!qobject_cast<QLineEdit*>(next)) {
      QFocusEvent again(QEvent::FocusIn, reason);
      QApplication::sendEvent(next, &again);
    }
    next->update();
  }
  next->setFocus(reason);
  reveal(*next);
  return true;
}

bool KeyboardNavigation::isStop(const QWidget& w) {
  return (w.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w.focusProxy();
}

void KeyboardNavigation::focusBackInto(QWidget& scope) {
  focusInto(scope);
  // Left on a container (the scope, or the top screen of a navigation in it), the keys go on to
  // its first stop.
  if (const QWidget* focus = QApplication::focusWidget(); focus && isStop(*focus)) return;
  if (const QList<QWidget*> stops = tabStops(scope); !stops.isEmpty())
    stops.first()->setFocus(Qt::OtherFocusReason);
}

void KeyboardNavigation::focusInto(QWidget& scope) {
  QWidget* target = nullptr;
  const QList<QWidget*> stops = tabStops(scope);
  for (QWidget* stop : stops) {
    if (qobject_cast<QLineEdit*>(stop)) {
      target = stop;
      break;
    }
  }
  if (!target) target = buttonWithRole(scope, KeyRole::Default);
  // A pop-up of choices without a default (a menu, a sheet of targets): its first choice,
  // which Enter then takes.
  auto* window = qobject_cast<Window*>(scope.window());
  if (!target && !stops.isEmpty() && window && window->hasOverlay(&scope)) target = stops.first();
  // A navigation keeps the keys in its top screen, whose own keys (a player's Menu key) then
  // reach it.
  if (!target) {
    target = &scope;
    while (auto* nav = qobject_cast<NavigationController*>(target)) {
      if (!nav->topViewController()) break;
      target = nav->topViewController();
    }
  }
  target->setFocus(Qt::OtherFocusReason);
  // A field that opens holding a value (a name to rename) is typed over, not appended to.
  if (auto* field = qobject_cast<QLineEdit*>(target)) field->selectAll();
}

void KeyboardNavigation::install(Window& window) {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
  QObject::connect(escape, &QShortcut::activated, &window,
                   [w = &window] { KeyboardNavigation::escape(*w); });
  auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), &window);
  QObject::connect(back, &QShortcut::activated, &window,
                   [w = &window] { KeyboardNavigation::goBack(*w); });
}

}  // namespace ui
