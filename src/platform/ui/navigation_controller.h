#pragma once

#include <QHash>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/view_controller.h"

namespace ui {

class NavigationBar;

// A stack of screens under a navigation bar. Pushes slide in from the right, pops slide back;
// a new change finishes a running slide first. Popped screens are handed back and released
// once nobody holds them.
class NavigationController : public ViewController {
  Q_OBJECT

 public:
  using Screens = std::vector<std::shared_ptr<ViewController>>;

  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
  ~NavigationController() override;

  void pushViewController(std::shared_ptr<ViewController> screen, bool animated);
  // Pops the top screen; the root stays. Returns the popped screen, null when none was.
  std::shared_ptr<ViewController> popViewController(bool animated);
  Screens popToRootViewController(bool animated);
  // Pops down to `screen`, which must be on the stack; returns the popped screens.
  Screens popToViewController(ViewController* screen, bool animated);
  void setViewControllers(Screens screens, bool animated);
  const Screens& viewControllers() const { return stack_; }
  ViewController* topViewController() const;
  // The top screen, or what the stack presents.
  ViewController* visibleViewController() const;

  NavigationBar* navigationBar() const { return bar_; }
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  // Whether a pushed screen on the stack asks to hide the tab bar.
  bool hidesBottomBar() const;

 protected:
  ViewController* childForAppearance() const override { return topViewController(); }
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Direction { Push, Pop, Replace };
  // A screen just shown takes the keys: on the way back where they were on it, else its first
  // control; on the way in its first text field, else the screen itself.
  void giveKeysTo(ViewController& screen, bool back);
  void transition(const std::shared_ptr<ViewController>& from, Direction direction, bool animated,
                  Screens released);
  void finishTransition();
  void install(ViewController* screen);
  QRect contentRect() const;
  void refreshBar();

  Screens stack_;
  NavigationBar* bar_;
  QWidget* content_;
  bool barHidden_ = false;
  QPointer<QParallelAnimationGroup> running_;
  std::function<void()> pending_;  // ends the running slide
  // Where the keys were on each screen a push covered, to give them back when it shows again.
  QHash<const ViewController*, QPointer<QWidget>> coveredFocus_;
};

}  // namespace ui
