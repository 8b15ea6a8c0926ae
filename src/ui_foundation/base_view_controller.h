#pragma once

#include <QObject>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

// The screen nearly every screen derives from: the grey canvas, a back button at the left of
// the navigation bar that pops the screen, and a white title label in the middle of the bar.
// A subclass calls BaseViewController::viewDidLoad() before building its own views.
class BaseViewController : public ui::ViewController {
  Q_OBJECT

 public:
  BaseViewController();

  void setTitle(const QString& title) override;
  // Made on first read and installed as the bar's title view.
  ui::Label* customTitleLabel();
  void setCustomTitleLabel(ui::Label* label);
  // Made by viewDidLoad; null before.
  ui::Button* backButton() const { return backButton_; }
  void setBackButton(ui::Button* button) { backButton_ = button; }
  bool hideBackButton() const { return hideBackButton_; }
  void setHideBackButton(bool hide);
  // Leaves the screen as the back button does; the sender is not read here. Screens that must
  // tear something down first replace it.
  virtual void clickBaseBackButton(QObject* sender = nullptr);

 protected:
  void viewDidLoad() override;

 private:
  bool hideBackButton_ = false;
  ui::Button* backButton_ = nullptr;
  ui::Label* customTitleLabel_ = nullptr;
};
