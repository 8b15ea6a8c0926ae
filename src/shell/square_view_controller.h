#pragma once

#include <memory>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"

class UNDoneViewController;

// A tab root for web content that never came: white, titled, with the placeholder for features
// that are not built laid over it. It shows the tab bar while shown and hides it when it goes.
// No web engine is loaded: nothing would open a page in it.
class SquareViewController : public ui::ViewController {
  Q_OBJECT

 public:
  SquareViewController();
  ~SquareViewController() override;

  // Made on first use: large, white style, coloured black.
  ui::ActivityIndicatorView* activityView();
  // Nothing makes it.
  ui::Button* backButton() const { return backButton_; }
  UNDoneViewController* placeholder() const { return placeholder_.get(); }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::shared_ptr<UNDoneViewController> placeholder_;
  ui::ActivityIndicatorView* activityView_ = nullptr;
  ui::Button* backButton_ = nullptr;
};

// Three hooks back to the tab roots; nothing sets or calls them.
class SingleTon {
 public:
  static SingleTon& sharedInstance();

  std::function<void()> toRootDeviceVCBlock;
  std::function<void()> toRootSquareVCBlock;
  std::function<void()> toRootMyVCBlock;

 private:
  SingleTon() = default;
};
