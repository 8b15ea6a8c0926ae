#pragma once

#include "ui_foundation/base_view_controller.h"

// A bare full-screen page: while it is shown the navigation bar and the status bar are hidden,
// and a tap anywhere on it leaves it at once. A host or subclass puts a picture on it.
class ImageManagerViewController : public BaseViewController {
  Q_OBJECT

 public:
  ImageManagerViewController();
  ~ImageManagerViewController() override;

  bool prefersStatusBarHidden() const override { return true; }
  // Pops the page without animation; outside a navigation stack it does nothing.
  void clickTap();
  // Escape and Alt+Left leave as a tap does: the page shows no back button to press.
  bool keyboardBack() override;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
};
