/*
 * Stacks a window's layers and hands the keyboard focus on as they come and go. The lists of
 * presented screens, overlays and views above the status bar hold guarded pointers, so a widget
 * deleted elsewhere reads as null and is skipped or pruned; restack() then raises what is left
 * from bottom to top. A layer that takes the keys is recorded with the control that had them. When
 * it leaves, dropKeys() must run before it is hidden and returnKeys() after it is gone.
 */
#include "platform/ui/window.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <algorithm>

#include "platform/app_lifecycle.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/dimming_layer.h"
#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen_lock_watcher.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"

namespace ui {
namespace {

// The guarded pointer empties itself when the key window is destroyed, so keyWindow() gives null
// instead of a dangling pointer.
QPointer<Window>& keyWindowSlot() {
  static QPointer<Window> key;
  return key;
}

// Whether `control` is out of sight with a screen that left (popped, dismissed).
bool wentWithItsScreen(const QWidget& control) {
  // isHidden() is the widget's own state, not one inherited from a hidden parent. A hidden plain
  // row therefore gives false; only a hidden ViewController at or above the control gives true.
  for (const QWidget* w = &control; w; w = w->parentWidget()) {
    if (w->isHidden() && qobject_cast<const ViewController*>(w)) return true;
  }
  return false;
}

}  // namespace

Window::Window(QWidget* parent)
    : QWidget(parent), statusBar_(new StatusBar(this)), dimmingLayer_(new DimmingLayer(this)) {
  resize(Style::kScreenWidth, Style::kScreenHeight);
  setAttribute(Qt::WA_StyledBackground);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Style::background());
  setPalette(palette);
  setAutoFillBackground(true);
  // Claims the slot only while it is empty: a second window leaves the first one key until its own
  // makeKeyAndVisible().
  if (!keyWindowSlot()) keyWindowSlot() = this;
  ScreenLockWatcher::watchSessionBus();
  const std::pair<int, InterfaceOrientation> turns[] = {
      {Qt::Key_Left, InterfaceOrientationLandscapeLeft},
      {Qt::Key_Right, InterfaceOrientationLandscapeRight},
      {Qt::Key_Up, InterfaceOrientationPortrait},
      {Qt::Key_Down, InterfaceOrientationPortraitUpsideDown}};
  for (const auto& [key, orientation] : turns) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
    // The lambda copies the value, since `orientation` refers into a local array that is gone once
    // the constructor returns.
    connect(shortcut, &QShortcut::activated,
            [o = orientation] { DeviceOrientation::setOrientation(o); });
  }
  KeyboardNavigation::install(*this);
  // A control deleted while it had the keys (a row's button, its row gone) leaves them on its
  // nearest neighbour, once what deleted it has put the rest in place, unless they went
  // elsewhere meanwhile.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // The signal covers the whole application: only focus that left a control of this window and
    // went nowhere matters here.
    if (now || !old || !isAncestorOf(old)) return;
    // Measured now, because the queued call below may find the control deleted and its position
    // lost.
    const QRect place(old->mapTo(this, QPoint()), old->size());
    QMetaObject::invokeMethod(
        this,
        [this, was = QPointer<QWidget>(old), place] {
          // A control that still exists gave the focus up without being deleted, as in
          // endEditing() or dropKeys(), so nothing takes its place.
          if (was || QApplication::focusWidget()) return;
          if (QWidget* near = KeyboardNavigation::nearestStop(*this, place))
            near->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
  });
}

// QWidget's destructor deletes the remaining children, so whatever the window does not own must
// lose its parent first. The status bar and the dimming layer stay children and go with it.
Window::~Window() {
  // The window only borrows overlays and shares its screens: none dies with it.
  for (const auto& overlay : overlays_) {
    if (overlay) overlay->setParent(nullptr);
  }
  for (const auto& view : aboveStatusBar_) {
    if (view && view->parentWidget() == this) view->setParent(nullptr);
  }
  for (const auto& screen : presented_) {
    if (screen) screen->setParent(nullptr);
  }
  if (root_) {
    root_->setParent(nullptr);
    releaseLater(std::move(root_));
  }
}

Window* Window::keyWindow() { return keyWindowSlot(); }

void Window::makeKeyAndVisible() {
  keyWindowSlot() = this;
  show();
  // show() on a window already visible brings no show event, yet the key window may just have
  // changed, so the state is reported here too.
  reportShown();
}

void Window::reportShown() {
  if (this != keyWindow()) return;
  platform::AppLifecycle::shared().setWindowShown(isVisible() && !isMinimized());
}

void Window::setRootViewController(std::shared_ptr<ViewController> root) {
  if (root == root_) return;
  // While the window is not visible no transition runs here; showEvent() gives the root its
  // appearance later.
  const bool live = isVisible();
  std::shared_ptr<ViewController> old = std::move(root_);
  root_ = std::move(root);
  if (root_) {
    root_->setParent(this);
    root_->setGeometry(rect());
    root_->view();
    root_->show();
    restack();
  }
  // Both transitions begin before either ends, the old screen first each time. The local pointer
  // keeps the old screen alive through its callbacks, and it is hidden and detached only
  // afterwards.
  if (live) {
    if (old) old->beginAppearanceTransition(false, false);
    if (root_) root_->beginAppearanceTransition(true, false);
    if (old) old->endAppearanceTransition();
    if (root_) root_->endAppearanceTransition();
  }
  if (old) {
    old->hide();
    old->setParent(nullptr);
    releaseLater(std::move(old));
  }
}

void Window::addOverlay(QWidget* overlay) {
  pruneOverlays();
  // Adding an overlay again moves it to the top instead of listing it twice: with A, B up, adding
  // A gives B, A.
  overlays_.removeAll(overlay);
  overlays_.append(overlay);
  if (overlay->parentWidget() != this) overlay->setParent(this);
  overlay->setGeometry(rect());
  overlay->show();
  restack();
  // Comes last, as takeKeys() does nothing unless the overlay is already in front.
  takeKeys(overlay);
}

void Window::removeOverlay(QWidget* overlay) {
  dropKeys(overlay);
  overlays_.removeAll(overlay);
  // An overlay that has since moved to another parent is only forgotten, not hidden or detached.
  if (overlay && overlay->parentWidget() == this) {
    overlay->hide();
    overlay->setParent(nullptr);
  }
  pruneOverlays();
  returnKeys(overlay);
}

void Window::addAboveStatusBar(QWidget* view) {
  aboveStatusBar_.removeAll(view);
  aboveStatusBar_.append(view);
  if (view->parentWidget() != this) {
    // setParent() hides a widget, so the view's own visibility is noted before and restored after.
    const bool hidden = view->isHidden();
    view->setParent(this);
    view->setHidden(hidden);
  }
  restack();
}

void Window::removeAboveStatusBar(QWidget* view) {
  aboveStatusBar_.removeAll(view);
  if (view && view->parentWidget() == this) view->setParent(nullptr);
}

bool Window::hasOverlay(const QWidget* overlay) const {
  for (const auto& o : overlays_) {
    if (o == overlay && o->parentWidget() == this) return true;
  }
  return false;
}

QList<QWidget*> Window::overlays() const {
  QList<QWidget*> out;
  for (const auto& o : overlays_) {
    // A const method cannot prune, so deleted overlays and those moved to another parent are
    // filtered out of the copy.
    if (o && o->parentWidget() == this) out.append(o);
  }
  return out;
}

QWidget* Window::topmostSubview() const {
  const QList<QWidget*> up = overlays();
  if (!up.isEmpty()) return up.last();
  for (auto it = presented_.rbegin(); it != presented_.rend(); ++it) {
    if (*it) return *it;
  }
  return root_.get();
}

void Window::setStatusBarStyle(StatusBarStyle style) {
  statusBarStyle_ = style;
  statusBar_->setColor(style == StatusBarStyle::Light ? Qt::white : Style::textPrimary());
}

void Window::setStatusBarHidden(bool hidden) { statusBar_->setVisible(!hidden); }

// Asks for the bar's own state: isVisible() would also be false whenever the window itself is not
// shown.
bool Window::isStatusBarHidden() const { return statusBar_->isHidden(); }

double Window::brightness() const { return dimmingLayer_->brightness(); }

void Window::setBrightness(double brightness) {
  dimmingLayer_->setBrightness(brightness);
  dimmingLayer_->raise();
}

void Window::updateStatusBarAppearance() {
  if (ViewController* visible = visibleViewController()) {
    setStatusBarHidden(visible->prefersStatusBarHidden());
  }
}

// Follows a presentation before looking inside a container. With tabs as root, a navigation stack
// in the selected tab and nothing presented, the walk goes tabs, stack, top screen and stops
// there. An empty container is itself the answer, and without a root the result is null.
ViewController* Window::visibleViewController() const {
  ViewController* screen = root_.get();
  while (screen) {
    // Children of a screen report their tree's presentation, so this step is only ever taken
    // from the outermost screen of a tree, before descending into it.
    if (ViewController* presented = screen->presentedViewController()) {
      screen = presented;
      continue;
    }
    if (auto* nav = qobject_cast<NavigationController*>(screen); nav && nav->topViewController()) {
      screen = nav->topViewController();
    } else if (auto* tabs = qobject_cast<TabBarController*>(screen);
               tabs && tabs->selectedViewController()) {
      screen = tabs->selectedViewController();
    } else {
      break;
    }
  }
  return screen;
}

void Window::endEditing() {
  // Only a control that takes typing gives the keys up: on a button they stay where they were.
  if (QWidget* focus = focusWidget();
      focus && isAncestorOf(focus) && focus->testAttribute(Qt::WA_InputMethodEnabled)) {
    focus->clearFocus();
  }
  // Sent even when no control gave up the focus, since a view can be in an editing state without
  // holding it.
  emit editingEnded();
}

// Only places the screen in the stack, on top even if it was listed before; size, visibility and
// keys are not set here.
void Window::addPresentedView(ViewController* screen) {
  presented_.removeAll(screen);
  presented_.append(screen);
  screen->setParent(this);
  restack();
}

void Window::removePresentedView(ViewController* screen) {
  dropKeys(screen);
  presented_.removeAll(screen);
  if (screen->parentWidget() == this) {
    screen->hide();
    screen->setParent(nullptr);
  }
  returnKeys(screen);
}

void Window::takeKeys(QWidget* scope) {
  keyHolders_.removeIf([](const KeyHolder& h) { return !h.scope; });
  // Not one the keys act in, or one comes in under a pop-up that holds them.
  if (KeyboardNavigation::front(*this) != scope) return;
  QWidget* focus = QApplication::focusWidget();
  // Focus in another window counts as none, so it is not recorded as something to give back.
  if (focus && !isAncestorOf(focus)) focus = nullptr;
  const bool known = std::any_of(keyHolders_.begin(), keyHolders_.end(),
                                 [scope](const KeyHolder& h) { return h.scope == scope; });
  // A repeated call keeps the first record. By then the focus may already be inside the scope, and
  // recording that would lose the control to return to.
  if (!known) {
    const QRect place = focus ? QRect(focus->mapTo(this, QPoint()), focus->size()) : QRect();
    keyHolders_.append(KeyHolder{scope, focus, place});
  }
  if (!focus || !scope->isAncestorOf(focus)) KeyboardNavigation::focusInto(*scope);
}

void Window::dropKeys(QWidget* scope) {
  QWidget* focus = QApplication::focusWidget();
  // Hiding the control that has the focus would pass it on to the next one in the tab order.
  if (scope && focus && (focus == scope || scope->isAncestorOf(focus))) focus->clearFocus();
}

// Reads the record of `scope`, removes it along with those of deleted scopes, then picks who gets
// the keys. It must run once the scope has left, so that front() finds what lay beneath.
void Window::returnKeys(QWidget* scope) {
  QPointer<QWidget> before;
  QRect place;
  for (const KeyHolder& h : std::as_const(keyHolders_)) {
    if (h.scope == scope) {
      before = h.before;
      place = h.place;
    }
  }
  keyHolders_.removeIf([scope](const KeyHolder& h) { return !h.scope || h.scope == scope; });
  // The keys went elsewhere meanwhile (the pop-up's handler, a control clicked).
  if (QApplication::focusWidget()) return;
  QWidget* front = KeyboardNavigation::front(*this);
  if (!front) return;
  // What had the keys went meanwhile (a deleted row): its neighbour takes them. A screen that
  // went is the navigation's to hand them on from.
  const bool wentAlone =
      !place.isNull() && (!before || (!before->isVisible() && !wentWithItsScreen(*before)));
  // The earlier control gets the keys back only if it lies inside what is now in front; one
  // covered by another layer stays without them.
  if (before && before->isVisible() && KeyboardNavigation::isStop(*before) &&
      front->isAncestorOf(before)) {
    before->setFocus(Qt::OtherFocusReason);
  } else if (QWidget* near = wentAlone ? KeyboardNavigation::nearestStop(*this, place) : nullptr) {
    near->setFocus(Qt::OtherFocusReason);
  } else {
    KeyboardNavigation::focusBackInto(*front);
  }
}

bool Window::focusNextPrevChild(bool next) { return KeyboardNavigation::moveFocus(*this, next); }

void Window::keyPressEvent(QKeyEvent* event) {
  // Enter that the focused control let through.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the keypad carries the keypad modifier, so that one is masked out; Ctrl+Enter or
  // Shift+Enter falls through to QWidget.
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
      KeyboardNavigation::enter(*this)) {
    return;
  }
  QWidget::keyPressEvent(event);
}

void Window::pruneOverlays() {
  overlays_.removeIf(
      [this](const QPointer<QWidget>& o) { return !o || o->parentWidget() != this; });
}

// Each raise() puts its widget above all its siblings, so the order of the calls is the order of
// the layers, and the veil goes last to cover the rest.
void Window::restack() {
  if (root_) root_->raise();
  for (const auto& screen : presented_) {
    if (screen) screen->raise();
  }
  // Pruning first is what lets the loop below use the pointers without a null check.
  pruneOverlays();
  for (const auto& overlay : overlays_) overlay->raise();
  statusBar_->raise();
  aboveStatusBar_.removeIf(
      [this](const QPointer<QWidget>& v) { return !v || v->parentWidget() != this; });
  for (const auto& view : aboveStatusBar_) view->raise();
  dimmingLayer_->raise();
}

void Window::resizeEvent(QResizeEvent*) {
  if (root_) root_->setGeometry(rect());
  for (const auto& screen : presented_) {
    if (screen) screen->setGeometry(rect());
  }
  // Views above the status bar are left out, since their frames are their own.
  for (const auto& overlay : overlays()) overlay->setGeometry(rect());
  statusBar_->setGeometry(0, 0, width(), Style::kStatusBarHeight);
  dimmingLayer_->setGeometry(rect());
}

void Window::showEvent(QShowEvent*) {
  if (root_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
  reportShown();
}

void Window::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimising need not bring a hide event, so the change of window state is reported by itself.
  if (event->type() == QEvent::WindowStateChange) reportShown();
}

void Window::hideEvent(QHideEvent*) {
  if (root_) {
    root_->beginAppearanceTransition(false, false);
    root_->endAppearanceTransition();
  }
  reportShown();
}

}  // namespace ui
