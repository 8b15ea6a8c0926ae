#include "platform/ui/keyboard_navigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>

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

}  // namespace

bool KeyboardNavigation::escape(Window& window) {
  const QList<QWidget*> overlays = window.overlays();
  if (!overlays.isEmpty()) return clickBeside(*overlays.last());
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
  NavigationController* nav = screen ? screen->navigationController() : nullptr;
  if (!nav || nav->viewControllers().size() < 2 || nav->topViewController() != screen) return false;
  if (nav->isNavigationBarHidden()) return false;
  auto* button = qobject_cast<QAbstractButton*>(screen->navigationItem()->leftBarButtonItem());
  if (!button) button = nav->navigationBar()->backButton();
  if (!button->isVisible() || !button->isEnabled()) return false;
  button->click();
  return true;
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
