#pragma once

#include "ui_foundation/base_view_controller.h"
#include "ui_foundation/title_and_switch_view.h"

class TitleAndEnterView;

namespace ui {
class Button;
}

namespace sharing {

// The form for sharing to the square: an entry row, two switch rows and a confirm button. It
// sends and keeps nothing; its controls only write debug lines.
class ShareSquareViewController : public BaseViewController, public TitleAndSwitchViewDelegate {
  Q_OBJECT

 public:
  TitleAndEnterView* titleAndEnterView();
  void clickConfirmShareButton(ui::Button* button);
  void clickSwitchButton(TitleAndSwitchView* view) override;
  // The switch row with that tag (1 or 2), once loaded.
  TitleAndSwitchView* switchRow(int tag) const;
  ui::Button* confirmButton() const { return confirmButton_; }

 protected:
  void viewDidLoad() override;
  // A touch no control takes closes the keyboard.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TitleAndEnterView* titleAndEnterView_ = nullptr;
  ui::Button* confirmButton_ = nullptr;
};

// The form for sharing to a friend: a heading, three switch rows and a confirm button; like
// the square form it only writes debug lines.
class ShareFriendViewController : public BaseViewController, public TitleAndSwitchViewDelegate {
  Q_OBJECT

 public:
  void clickConfirmShareButton(ui::Button* button);
  void clickSwitchButton(TitleAndSwitchView* view) override;
  TitleAndSwitchView* switchRow(int tag) const;
  ui::Button* confirmButton() const { return confirmButton_; }

 protected:
  void viewDidLoad() override;

 private:
  ui::Button* confirmButton_ = nullptr;
};

// The confirm button both forms share, placed by its form.
ui::Button* makeConfirmShareButton(QWidget* parent);

}  // namespace sharing
