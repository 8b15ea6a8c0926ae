#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class Window;

// A screen. Its view is the widget itself, built by `viewDidLoad` the first time it is needed.
// Screens are held by `std::shared_ptr` (make them with std::make_shared, release them on the
// main thread): containers and presentations keep the screens they show, so a popped or
// dismissed screen goes away once nobody else holds it. A screen may hand `weak_from_this()`
// to the objects it is the delegate of.
//
// The appearance hooks run in the platform's order: on every change of the screen on top,
// the leaving screen's will-disappear, then the coming screen's will-appear, then (after any
// animation) the leaving screen's did-disappear and the coming screen's did-appear. Each hook
// runs once per real change; containers pass them on to the child they show.
class ViewController : public QWidget, public std::enable_shared_from_this<ViewController> {
  Q_OBJECT

 public:
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

  ViewController();
  ~ViewController() override;

  QWidget* view();
  void loadViewIfNeeded();
  bool isViewLoaded() const { return loaded_; }

  QString title() const { return title_; }
  virtual void setTitle(const QString& title);
  NavigationItem* navigationItem();
  TabBarItem* tabBarItem();
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

  ViewController* parentViewController() const { return parent_; }
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;

  // FullScreen slides up over the presenter, which disappears; OverFullScreen fades in above
  // it, leaving it on screen with no appearance change (alerts).
  enum class ModalPresentationStyle { FullScreen, OverFullScreen };
  ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { modalStyle_ = style; }

  // Modal presentation from the outermost screen of this one's tree, in this screen's style.
  void presentViewController(std::shared_ptr<ViewController> screen, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this screen's tree presents or, when it presents nothing, the presentation
  // this screen is part of.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  ViewController* presentedViewController() const;
  ViewController* presentingViewController() const;

  // Escape and Alt+Left on this screen before they go back as the back button does: true when
  // the screen used them (closed a panel of its own, or left without a back button to press).
  virtual bool keyboardBack() { return false; }

  // Whether the window hides its status bar while this is the screen the user sees.
  virtual bool prefersStatusBarHidden() const { return false; }

  // The window is about to take `size` (the interface turns). The default passes it on to the
  // child shown and to the presented screen.
  virtual void viewWillTransitionToSize(const QSize& size);

  Appearance appearance() const { return appearance_; }
  // The window showing this screen, if any.
  Window* hostWindow() const;

  // Containers drive these for the screens they show.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  void setParentViewController(ViewController* parent) { parent_ = parent; }

  // Screens alive in the process, for leak checks.
  static int liveCount();

 protected:
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  // The child screen whose appearance follows this one's (containers override).
  virtual ViewController* childForAppearance() const { return nullptr; }
  // Keeps `child`'s widget from being deleted with this one's while others still hold it.
  void detachChildWidget(ViewController* child);

 private:
  ViewController* presentationContext();
  const ViewController* presentationContext() const;
  void finishPresentationChain();

  bool loaded_ = false;
  QString title_;
  NavigationItem* navigationItem_ = nullptr;
  TabBarItem* tabBarItem_ = nullptr;
  bool hidesBottomBarWhenPushed_ = false;
  ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
  ViewController* parent_ = nullptr;
  Appearance appearance_ = Appearance::Disappeared;
  bool animatedTransition_ = false;
  std::shared_ptr<ViewController> presented_;  // held by the presentation context
  ViewController* presenting_ = nullptr;
  bool dismissing_ = false;
};

// The screen the user sees: from the key window's root through presentations, the selected
// tab and the top of navigation stacks.
ViewController* currentViewController();

// Drops a screen reference on a later turn of the main loop, so a screen never dies inside
// one of its own event handlers. Main thread only.
void releaseLater(std::shared_ptr<ViewController> screen);

}  // namespace ui
