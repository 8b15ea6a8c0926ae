/*
 * Runs a screen's life: loading on first use, appearance hooks, modal presentation and release.
 * Presentations hang on the outermost screen of a tree, whose presented_ owns the screen above it
 * while presenting_ points back without owning. Presenting and dismissing both begin the
 * appearance transitions, hand a closure to an animation and end the transitions when that closure
 * runs. Dismissed screens go through releaseLater(), so that their last reference is not dropped
 * inside their own code.
 */
#include "platform/ui/view_controller.h"

#include <atomic>

#include "platform/dlog.h"
#include "platform/main_queue.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

std::atomic<int> liveScreens{0};
constexpr int kFadeMs = 200;  // an over-full-screen presentation fading in or out

}  // namespace

ViewController::ViewController() { ++liveScreens; }

ViewController::~ViewController() {
  // A presentation outlives nothing: its screen leaves the window with its presenter.
  if (presented_) {
    if (Window* window = presented_->hostWindow()) window->removePresentedView(presented_.get());
    presented_->presenting_ = nullptr;
    // The screen belongs to its shared_ptr holders, so no parent widget may be left to delete it.
    presented_->setParent(nullptr);
  }
  --liveScreens;
}

int ViewController::liveCount() { return liveScreens.load(); }

QWidget* ViewController::view() {
  loadViewIfNeeded();
  return this;
}

void ViewController::loadViewIfNeeded() {
  if (loaded_) return;
  // Set before the hook, so that a viewDidLoad() that calls view() does not run itself again.
  loaded_ = true;
  viewDidLoad();
}

void ViewController::setTitle(const QString& title) {
  title_ = title;
  navigationItem()->setTitle(title);
  tabBarItem()->setTitle(title);
}

NavigationItem* ViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = new NavigationItem(this);
  return navigationItem_;
}

TabBarItem* ViewController::tabBarItem() {
  if (!tabBarItem_) tabBarItem_ = new TabBarItem(this);
  return tabBarItem_;
}

// Starts at the parent, so a navigation controller asked for its own gets the one around it, or
// null.
NavigationController* ViewController::navigationController() const {
  for (ViewController* p = parent_; p; p = p->parent_) {
    if (auto* nav = qobject_cast<NavigationController*>(p)) return nav;
  }
  return nullptr;
}

TabBarController* ViewController::tabBarController() const {
  for (ViewController* p = parent_; p; p = p->parent_) {
    if (auto* tabs = qobject_cast<TabBarController*>(p)) return tabs;
  }
  return nullptr;
}

Window* ViewController::hostWindow() const {
  for (const QWidget* w = this; w; w = w->parentWidget()) {
    if (auto* window = qobject_cast<Window*>(const_cast<QWidget*>(w))) return window;
  }
  return nullptr;
}

ViewController* ViewController::presentationContext() {
  ViewController* context = this;
  while (context->parent_) context = context->parent_;
  return context;
}

const ViewController* ViewController::presentationContext() const {
  return const_cast<ViewController*>(this)->presentationContext();
}

ViewController* ViewController::presentedViewController() const {
  return presentationContext()->presented_.get();
}

ViewController* ViewController::presentingViewController() const {
  return presentationContext()->presenting_;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> screen, bool animated,
                                           std::function<void()> completion) {
  ViewController* context = presentationContext();
  Window* window = context->hostWindow();
  if (!window) window = Window::keyWindow();
  // One tree presents one screen at a time, and a screen has one presenter. A refusal returns
  // without running completion.
  if (!screen || !window || context->presented_ || screen->presenting_) {
    DLOG("present refused: %s", context->presented_ ? "already presenting" : "no window");
    return;
  }
  context->presented_ = screen;
  screen->presenting_ = context;
  ViewController* shown = screen.get();
  const bool over = shown->modalStyle_ == ModalPresentationStyle::OverFullScreen;
  window->addPresentedView(shown);
  const QRect full = window->rect();
  // A sliding screen starts one window height down: in a window 800 high it goes from y = 800 to
  // 0. A fading one is in place from the start.
  shown->setGeometry(full.translated(0, animated && !over ? full.height() : 0));
  shown->view();
  shown->show();
  window->takeKeys(shown);
  if (!over) context->beginAppearanceTransition(false, animated);
  shown->beginAppearanceTransition(true, animated);
  QPointer<ViewController> presenter(context);
  // Holds the screens weakly, since either may be gone when the animation ends. The parent check
  // keeps a screen that has already left the window from taking the keys.
  auto done = [presenter, over, shown = std::weak_ptr<ViewController>(screen),
               window = QPointer<Window>(window), completion = std::move(completion)](bool) {
    if (presenter && !over) presenter->endAppearanceTransition();
    if (auto s = shown.lock()) {
      s->endAppearanceTransition();
      if (window && s->parentWidget() == window) window->takeKeys(s.get());
    }
    if (completion) completion();
  };
  if (over) {
    animateLook(shown, {0, 1}, {1, 1}, animated ? kFadeMs : 0, std::move(done));
  } else {
    animateFrame(shown, full, animated ? Style::kTransitionMs : 0, std::move(done));
  }
}

void ViewController::finishPresentationChain() {
  // Screens presented above the one being dismissed leave with it, without animation.
  if (!presented_) return;
  // Works from the top down: if A presents B and B presents C, a call on A takes C out first, then
  // B. Moving presented_ out clears it, while the local pointer keeps the screen alive through its
  // last hooks.
  presented_->finishPresentationChain();
  finishAnimations(presented_.get());
  std::shared_ptr<ViewController> top = std::move(presented_);
  top->beginAppearanceTransition(false, false);
  top->endAppearanceTransition();
  if (Window* window = top->hostWindow()) window->removePresentedView(top.get());
  top->presenting_ = nullptr;
  releaseLater(std::move(top));
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  ViewController* context = presentationContext();
  // If A presents B, a call on A dismisses B, and so does a call on B, which presents nothing and
  // so steps to its presenter. If B presents C, a call on B dismisses C and leaves B.
  if (!context->presented_) context = context->presenting_;
  if (!context || !context->presented_ || context->presented_->dismissing_) {
    if (completion) completion();
    return;
  }
  std::shared_ptr<ViewController> screen = context->presented_;
  screen->finishPresentationChain();
  finishAnimations(screen.get());
  // Makes a second dismissal during the animation return at once, with its completion run.
  // presented_ stays set until the end, so a new presentation is refused meanwhile.
  screen->dismissing_ = true;
  const bool over = screen->modalStyle_ == ModalPresentationStyle::OverFullScreen;
  screen->beginAppearanceTransition(false, animated);
  if (!over) context->beginAppearanceTransition(true, animated);
  QPointer<ViewController> presenter(context);
  // Owns the screen until the animation is over. The presenter may die first, so it is held
  // weakly, and its presented_ is cleared only if it still holds this screen.
  auto done = [presenter, over, screen, completion = std::move(completion)](bool) mutable {
    screen->endAppearanceTransition();
    if (Window* window = screen->hostWindow()) window->removePresentedView(screen.get());
    screen->dismissing_ = false;
    screen->presenting_ = nullptr;
    if (presenter) {
      if (presenter->presented_ == screen) presenter->presented_.reset();
      if (!over) presenter->endAppearanceTransition();
    }
    releaseLater(std::move(screen));
    if (completion) completion();
  };
  if (over) {
    ViewController* fading = screen.get();
    animateLook(fading, {1, 1}, {0, 1}, animated ? kFadeMs : 0, std::move(done));
  } else {
    const QRect gone = screen->geometry().translated(0, screen->height());
    ViewController* sliding = screen.get();
    animateFrame(sliding, gone, animated ? Style::kTransitionMs : 0, std::move(done));
  }
}

void ViewController::viewWillTransitionToSize(const QSize& size) {
  if (ViewController* child = childForAppearance()) child->viewWillTransitionToSize(size);
  if (presented_) presented_->viewWillTransitionToSize(size);
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  const Appearance target = appearing ? Appearance::Appearing : Appearance::Disappearing;
  const Appearance settled = appearing ? Appearance::Appeared : Appearance::Disappeared;
  // A repeated begin is dropped here, so its hook does not run twice. A begin in the other
  // direction goes through: a screen still Appearing that is told to leave turns to Disappearing
  // and skips viewDidAppear().
  if (appearance_ == target || appearance_ == settled) return;
  loadViewIfNeeded();
  appearance_ = target;
  animatedTransition_ = animated;
  if (appearing) {
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  if (ViewController* child = childForAppearance()) {
    child->beginAppearanceTransition(appearing, animated);
  }
}

// The state settles before the hook, so viewDidAppear() already reads Appeared. Without a begin
// before it, an end does nothing and does not reach the child.
void ViewController::endAppearanceTransition() {
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    if (Window* window = hostWindow()) window->updateStatusBarAppearance();
    viewDidAppear(animatedTransition_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(animatedTransition_);
  } else {
    return;
  }
  if (ViewController* child = childForAppearance()) child->endAppearanceTransition();
}

void ViewController::detachChildWidget(ViewController* child) {
  if (child && child->parentWidget()) {
    child->hide();
    child->setParent(nullptr);
  }
}

ViewController* currentViewController() {
  Window* window = Window::keyWindow();
  return window ? window->visibleViewController() : nullptr;
}

void releaseLater(std::shared_ptr<ViewController> screen) {
  if (!screen) return;
  // Kept in a list the queued call empties, not in the call itself: a call still queued when
  // the application ends is destroyed under Qt's event-queue lock, where no widget may die.
  static auto* pending = new std::vector<std::shared_ptr<ViewController>>;
  pending->push_back(std::move(screen));
  // A longer list means a call is already queued: three screens released in one turn share one.
  if (pending->size() > 1) return;
  platform::MainQueue::async([] {
    // The list is emptied before the screens die, since a destructor may release another screen.
    // That one then finds an empty list and queues a call of its own.
    auto batch = std::move(*pending);
    pending->clear();
    batch.clear();
  });
}

}  // namespace ui
