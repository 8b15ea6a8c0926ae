/*
 * Keeps a stack of screens, shows the last one below a navigation bar and slides between them.
 * Push, pop and replace end a running slide, change stack_ and pass the old top to transition,
 * which installs the new top and starts the appearance calls. Hiding, detaching, releasing and
 * keyboard focus are left to a completion function, run at once without animation, else when the
 * slide finishes. While a slide runs, stack_ is therefore ahead of what is visible.
 */
#include "platform/ui/navigation_controller.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <algorithm>

#include "platform/ui/keyboard_navigation.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace ui {

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : bar_(new NavigationBar(this)), content_(new QWidget(this)) {
  content_->setObjectName(QStringLiteral("navigationContent"));
  bar_->setBackAction([this] { popViewController(true); });
  if (root) {
    root->setParentViewController(this);
    stack_.push_back(std::move(root));
    install(stack_.back().get());
  }
  refreshBar();
}

// Ending the slide first runs its completion while the members still exist. A screen sliding out
// is detached there, as the loop over stack_ no longer reaches it.
NavigationController::~NavigationController() {
  finishTransition();
  // Screens held elsewhere must not die with this widget tree.
  for (const auto& screen : stack_) {
    screen->setParentViewController(nullptr);
    detachChildWidget(screen.get());
  }
}

ViewController* NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back().get();
}

ViewController* NavigationController::visibleViewController() const {
  if (ViewController* presented = presentedViewController()) return presented;
  return topViewController();
}

// The root is not asked. One such screen above it is enough, even with others pushed over it; the
// min keeps the start within an empty stack.
bool NavigationController::hidesBottomBar() const {
  return std::any_of(stack_.begin() + std::min<size_t>(1, stack_.size()), stack_.end(),
                     [](const auto& s) { return s->hidesBottomBarWhenPushed(); });
}

QRect NavigationController::contentRect() const {
  const int top = barHidden_ ? 0 : Style::kStatusBarHeight + Style::kNavigationBarHeight;
  return QRect(0, top, width(), height() - top);
}

void NavigationController::resizeEvent(QResizeEvent*) {
  bar_->setGeometry(0, 0, width(), Style::kStatusBarHeight + Style::kNavigationBarHeight);
  content_->setGeometry(contentRect());
  // During a slide the animation drives the geometry, and the completion then gives both screens
  // the current rectangle.
  if (!running_) {
    for (const auto& screen : stack_) screen->setGeometry(content_->rect());
  }
}

void NavigationController::install(ViewController* screen) {
  screen->setParent(content_);
  screen->setGeometry(content_->rect());
  screen->view();
}

void NavigationController::refreshBar() {
  ViewController* top = topViewController();
  bar_->setItem(top ? top->navigationItem() : nullptr, stack_.size() > 1);
  bar_->setVisible(!barHidden_);
  if (auto* tabs = tabBarController()) tabs->updateTabBarVisibility();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  content_->setGeometry(contentRect());
  for (const auto& screen : stack_) screen->setGeometry(content_->rect());
  refreshBar();
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> screen,
                                              bool animated) {
  // A screen already on the stack is not added again, so pushing the same object twice has no
  // further effect.
  if (!screen || std::find(stack_.begin(), stack_.end(), screen) != stack_.end()) return;
  finishTransition();
  std::shared_ptr<ViewController> from = stack_.empty() ? nullptr : stack_.back();
  screen->setParentViewController(this);
  stack_.push_back(std::move(screen));
  transition(from, Direction::Push, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (stack_.size() < 2) return nullptr;
  Screens popped = popToViewController(stack_[stack_.size() - 2].get(), animated);
  return popped.empty() ? nullptr : popped.front();
}

NavigationController::Screens NavigationController::popToRootViewController(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front().get(), animated);
}

// Does nothing for a screen that is not on the stack or is already on top. With A, B, C, D and a
// pop to A, B and C are detached at once, while D stays until its slide ends. The result is D, C,
// B, top first, which popViewController relies on when it takes front().
NavigationController::Screens NavigationController::popToViewController(ViewController* screen,
                                                                        bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(),
                         [screen](const auto& s) { return s.get() == screen; });
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  finishTransition();
  std::shared_ptr<ViewController> from = stack_.back();
  Screens popped(it + 1, stack_.end());
  stack_.erase(it + 1, stack_.end());
  // Screens under the top one leave without ever showing.
  for (const auto& gone : popped) {
    if (gone != from) {
      gone->setParentViewController(nullptr);
      detachChildWidget(gone.get());
    }
  }
  Screens released = popped;
  transition(from, Direction::Pop, animated, std::move(released));
  std::reverse(popped.begin(), popped.end());
  return popped;
}

// Screens found in both lists stay attached. An old top that leaves is detached by the completion,
// since it may still have to slide out; if the top stays the same, transition only refreshes the
// bar.
void NavigationController::setViewControllers(Screens screens, bool animated) {
  finishTransition();
  std::shared_ptr<ViewController> from = stack_.empty() ? nullptr : stack_.back();
  Screens released;
  for (const auto& old : stack_) {
    if (std::find(screens.begin(), screens.end(), old) == screens.end()) released.push_back(old);
  }
  for (const auto& gone : released) {
    if (gone != from) {
      gone->setParentViewController(nullptr);
      detachChildWidget(gone.get());
    }
  }
  stack_ = std::move(screens);
  for (const auto& s : stack_) s->setParentViewController(this);
  transition(from, Direction::Replace, animated, std::move(released));
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      Direction direction, bool animated, Screens released) {
  std::shared_ptr<ViewController> to = stack_.empty() ? nullptr : stack_.back();
  // Screens below the new top are not shown.
  for (const auto& s : stack_) {
    if (s != to && s != from && s->parentWidget() == content_) s->hide();
  }
  if (to == from) {
    refreshBar();
    for (auto& gone : released) releaseLater(std::move(gone));
    return;
  }
  // A navigation that is not on screen itself sends no appearance calls and does not slide.
  const bool live = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
  animated = animated && live && from && to;
  // A bar item is the old screen's own; it leaves the window with the keys as the bar takes the
  // new screen's items.
  QWidget* const before = QApplication::focusWidget();
  const QPointer<QWidget> barKeys = before && bar_->isAncestorOf(before) ? before : nullptr;
  if (to) {
    install(to.get());
    to->show();
    to->raise();
  }
  if (live) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  refreshBar();

  const bool fromLeaves = std::find(stack_.begin(), stack_.end(), from) == stack_.end();
  // Keys used on this navigation stay on it: they go to the new top screen once it is in place.
  QWidget* focus = QApplication::focusWidget();
  // Keys resting on a frame around this navigation are on no control (a pop-up that came up
  // while a screen slid in had nothing to give them back to): they are this navigation's too.
  const bool keysHere =
      live && (barKeys || !focus || isAncestorOf(focus) || focus->isAncestorOf(this));
  // A screen that stays on the stack has its focused control remembered, for giveKeysTo to restore
  // when a pop uncovers it.
  if (keysHere && from && !fromLeaves) {
    QWidget* own = barKeys ? barKeys.data() : focus && from->isAncestorOf(focus) ? focus : nullptr;
    if (own) coveredFocus_.insert(from.get(), own);
  }
  if (keysHere && focus) focus->clearFocus();  // else hiding it passes the focus on
  // The captured pointers keep both screens alive through the slide. The old screen is hidden
  // before its geometry is reset, so it does not jump back into view. Focus comes last, when the
  // new screen is in place.
  auto complete = [this, from, to, live, fromLeaves, keysHere, direction,
                   released = std::move(released)]() mutable {
    if (from) {
      from->hide();
      from->setGeometry(content_->rect());
      if (fromLeaves) {
        from->setParentViewController(nullptr);
        detachChildWidget(from.get());
      }
    }
    if (to) to->setGeometry(content_->rect());
    if (live) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    for (auto& gone : released) releaseLater(std::move(gone));
    // The entries are keyed by address, so one left behind by a gone screen could match a later
    // screen at the same address.
    coveredFocus_.removeIf([this](const auto& entry) {
      return std::none_of(stack_.begin(), stack_.end(),
                          [&](const auto& s) { return s.get() == entry.key(); });
    });
    if (keysHere && to) giveKeysTo(*to, direction == Direction::Pop);
  };
  if (!animated) {
    complete();
    return;
  }

  const int w = content_->width();
  const QRect home = content_->rect();
  const bool forward = direction != Direction::Pop;
  // The raise() above put the new top in front, but on a pop the old screen has to cover it while
  // sliding off.
  if (!forward) to->stackUnder(from.get());
  auto* group = new QParallelAnimationGroup(this);
  auto slide = [&](QWidget* view, QRect start, QRect end) {
    auto* a = new QPropertyAnimation(view, "geometry", group);
    a->setDuration(Style::kTransitionMs);
    a->setEasingCurve(QEasingCurve::OutCubic);
    a->setStartValue(start);
    a->setEndValue(end);
    group->addAnimation(a);
  };
  // At a width of 320 a push moves the new screen from x = 320 to 0 and the old one from 0 to
  // -106; a pop runs both paths backwards.
  if (forward) {
    slide(to.get(), home.translated(w, 0), home);
    slide(from.get(), home, home.translated(-w / 3, 0));
  } else {
    slide(from.get(), home, home.translated(w, 0));
    slide(to.get(), home.translated(-w / 3, 0), home);
  }
  running_ = group;
  pending_ = std::move(complete);
  // running_ and pending_ are cleared before done() runs, so a push made from within it finds no
  // slide to end, and its own pending_ is not wiped afterwards.
  connect(group, &QParallelAnimationGroup::finished, this, [this, group] {
    if (running_ == group) running_ = nullptr;
    group->deleteLater();
    // Run from a local so the screens it holds are let go right after.
    auto done = std::move(pending_);
    pending_ = nullptr;
    if (done) done();
  });
  group->start();
}

// Leaves the focus alone if a visible widget has it, or if the thing in front is neither this
// navigation nor something around it. The remembered control is taken out of the map, and gets the
// focus only on a pop and if it still exists, is visible and is a Tab stop.
void NavigationController::giveKeysTo(ViewController& screen, bool back) {
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->isVisible()) return;  // taken meanwhile
  auto* window = qobject_cast<Window*>(this->window());
  QWidget* front = window ? KeyboardNavigation::front(*window) : nullptr;
  if (!front || (front != this && !front->isAncestorOf(this))) return;
  const QPointer<QWidget> before = coveredFocus_.take(&screen);
  if (back && before && before->isVisible() && KeyboardNavigation::isStop(*before)) {
    before->setFocus(Qt::OtherFocusReason);
  } else if (back) {
    KeyboardNavigation::focusBackInto(screen);
  } else {
    KeyboardNavigation::focusInto(screen);
  }
}

// Jumping to the end stops the group, which emits finished within this call, so the completion has
// run when it returns. The callers count on that before they change stack_.
void NavigationController::finishTransition() {
  if (running_) running_->setCurrentTime(running_->totalDuration());
}

}  // namespace ui
