#include "platform/ui/keyboard_navigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShortcut>
#include <algorithm>

#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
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

bool isLandscape(InterfaceOrientation o) {
  return o == InterfaceOrientationLandscapeLeft || o == InterfaceOrientationLandscapeRight;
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

// The shown button of `scope` that `role` presses.
QAbstractButton* buttonWithRole(QWidget& scope, KeyboardNavigation::KeyRole role) {
  for (auto* button : scope.findChildren<QAbstractButton*>()) {
    if (button->property(kKeyRole).toInt() == int(role) && usable(button)) return button;
  }
  return nullptr;
}

// The controls under `parent` Tab stops at, in reading order: each widget's children top to
// bottom, then left to right, each followed by its own. A list's rows scrolled below the window's
// foot so come before what follows the list (the tab bar), as the list goes on there.
void collectStops(const QWidget& parent, QList<QWidget*>& stops) {
  QList<QWidget*> children;
  for (QObject* child : parent.children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w && !w->isWindow() && w->isVisible()) children.append(w);
  }
  std::stable_sort(children.begin(), children.end(), [](QWidget* a, QWidget* b) {
    return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
  });
  for (QWidget* w : children) {
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled())
      stops.append(w);
    collectStops(*w, stops);
  }
}

QList<QWidget*> tabStops(QWidget& scope) {
  QList<QWidget*> stops;
  collectStops(scope, stops);
  return stops;
}

// Brings a control that scrolled out of its list back into view.
void reveal(QWidget& control) {
  for (QWidget* w = control.parentWidget(); w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(&control, 0, 0);
  }
}

}  // namespace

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
  return screen;
}

bool KeyboardNavigation::escape(Window& window) {
  const QList<QWidget*> overlays = window.overlays();
  if (!overlays.isEmpty()) {
    if (QAbstractButton* cancel = buttonWithRole(*overlays.last(), KeyRole::Cancel)) {
      cancel->click();
      return true;
    }
    return clickBeside(*overlays.last());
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
  QAbstractButton* button = buttonWithRole(*scope, KeyRole::Default);
  if (!button) return false;
  button->click();
  return true;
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
  const QList<QWidget*> stops = tabStops(*scope);
  // With nothing to stop at the key is still used up: it must not reach what is behind.
  if (stops.isEmpty()) return true;
  QWidget* focus = QApplication::focusWidget();
  // Called as the control with the focus is hidden: the focus goes with it, not on to another,
  // and the next Tab starts afresh rather than stay with a control no one sees.
  if (focus && !focus->isVisible()) {
    focus->clearFocus();
    return true;
  }
  const auto at = stops.indexOf(focus);
  QWidget* next;
  if (at < 0) {
    next = forward ? stops.first() : stops.last();
  } else {
    const auto n = stops.size();
    next = stops[(at + (forward ? 1 : n - 1)) % n];
  }
  next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  reveal(*next);
  return true;
}

void KeyboardNavigation::focusInto(QWidget& scope) {
  QWidget* target = nullptr;
  for (QWidget* stop : tabStops(scope)) {
    if (qobject_cast<QLineEdit*>(stop)) {
      target = stop;
      break;
    }
  }
  if (!target) target = buttonWithRole(scope, KeyRole::Default);
  if (!target) target = &scope;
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
