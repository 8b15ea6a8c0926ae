#pragma once

#include <QWidget>
#include <memory>

#include "platform/ui/label.h"
#include "platform/ui/switch.h"
#include "platform/weak_delegate.h"

class TitleAndSwitchView;

class TitleAndSwitchViewDelegate {
 public:
  virtual ~TitleAndSwitchViewDelegate() = default;
  // The user turned the row's switch; the host reads `switchButton()`.
  virtual void clickSwitchButton(TitleAndSwitchView* /*view*/) {}
};

// A form row: a right-aligned title 80 points wide at the left and an on/off switch 16 points
// in from the right edge. A change by the user is reported with the row.
class TitleAndSwitchView : public QWidget {
  Q_OBJECT

 public:
  TitleAndSwitchView();

  void setDelegate(std::weak_ptr<TitleAndSwitchViewDelegate> delegate) { delegate_.set(delegate); }
  ui::Label* titleLabel() const { return titleLabel_; }
  ui::Switch* switchButton() const { return switchButton_; }
  void switchButtonValueChange(ui::Switch* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();

  platform::WeakDelegate<TitleAndSwitchViewDelegate> delegate_;
  ui::Label* titleLabel_ = nullptr;
  ui::Switch* switchButton_ = nullptr;
};
