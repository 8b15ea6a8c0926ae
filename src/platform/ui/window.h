#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace ui {

class DimmingLayer;
class StatusBar;
class ViewController;

// The app's window, in the phone's portrait size (375 × 667 points). From bottom to top it
// holds the root screen, the presented screens, the overlay layer and the status bar.
// An overlay (tip, alert, busy indicator) covers the whole window and takes every touch while
// it is up; the last one added is the topmost.
// Ctrl+arrow keys turn the device (DeviceOrientation): left and right to landscape, up to
// portrait, down to portrait upside down; Escape and Alt+Left leave things (KeyboardNavigation).
// The key window tells the application's life cycle whether it is shown: hiding or minimising
// it sends the app to the background.
class Window : public QWidget {
  Q_OBJECT

 public:
  enum class StatusBarStyle { Light, Dark };

  explicit Window(QWidget* parent = nullptr);
  ~Window() override;

  // The window the overlays go to: the last one made key, else the last one made.
  static Window* keyWindow();
  void makeKeyAndVisible();

  void setRootViewController(std::shared_ptr<ViewController> root);
  ViewController* rootViewController() const { return root_.get(); }

  // The window borrows the overlay while it is up: a removed overlay is hidden and left
  // without a parent, and the window never deletes one.
  void addOverlay(QWidget* overlay);
  void removeOverlay(QWidget* overlay);
  bool hasOverlay(const QWidget* overlay) const;
  QList<QWidget*> overlays() const;
  // A view above everything, the status bar included, that covers only its own frame (a top
  // banner): touches outside it reach what lies beneath. Borrowed as overlays are; its frame
  // and visibility are its own.
  void addAboveStatusBar(QWidget* view);
  void removeAboveStatusBar(QWidget* view);

  // The last overlay, else the top presented screen, else the root screen.
  QWidget* topmostSubview() const;

  // The screen the user sees: from the root through presentations, the selected tab and the
  // top of navigation stacks.
  ViewController* visibleViewController() const;

  void setStatusBarStyle(StatusBarStyle style);
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarHidden(bool hidden);
  bool isStatusBarHidden() const;
  // Hides the status bar when the visible screen prefers it hidden, shows it otherwise.
  void updateStatusBarAppearance();
  // The screen's brightness, 0.0 to 1.0 (the default, nothing dimmed): a veil over everything
  // in the window, status bar and overlays included.
  double brightness() const;
  void setBrightness(double brightness);

  // Ends text editing anywhere in the window (the keyboard goes away) and tells
  // `editingEnded`, so that views in an editing state of their own leave it too.
  void endEditing();

  // Presented screens, managed by ViewController's present and dismiss.
  void addPresentedView(ViewController* screen);
  void removePresentedView(ViewController* screen);
  // The keys go to `scope`, just come to the front (an overlay with controls, a presented
  // screen), until it leaves; then they go back to the control that had them, if still there.
  // Called again once a fade-in has ended, as the fade hides the scope while it runs.
  void takeKeys(QWidget* scope);

 signals:
  void editingEnded();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void restack();
  // Before `scope` goes: lets go of the focus it holds, so that it can be given back.
  void dropKeys(QWidget* scope);
  void returnKeys(QWidget* scope);
  void pruneOverlays();
  void reportShown();

  std::shared_ptr<ViewController> root_;
  QList<QPointer<ViewController>> presented_;
  QList<QPointer<QWidget>> overlays_;
  QList<QPointer<QWidget>> aboveStatusBar_;
  struct KeyHolder {
    QPointer<QWidget> scope;
    QPointer<QWidget> before;  // what had the keys when the scope came
    QRect place;               // where it stood then, in the window
  };
  QList<KeyHolder> keyHolders_;
  StatusBar* statusBar_;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Light;
  DimmingLayer* dimmingLayer_;
};

}  // namespace ui
