#pragma once

#include <QWidget>

#include "platform/ui/button.h"
#include "platform/ui/label.h"

// A settings row: a title at the left and three round choice buttons at the right, tagged 3,
// 2, 1 from left to right. A tap, or `setSelectState`, marks one as chosen (filled green, the
// others white); before any choice all three are clear. The host reads `selectIndex`.
class MultipleView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kButtonCount = 3;

  MultipleView();

  ui::Label* titleLabel() const { return titleLabel_; }
  // The tag of the chosen button; 0 before any choice.
  qint64 selectIndex() const { return selectIndex_; }
  // Only stores the number: no colour changes.
  void setSelectIndex(qint64 index) { selectIndex_ = index; }
  void clickButton(int tag);
  // Marks the button with that tag as chosen; any other tag is only stored.
  void setSelectState(int tag);
  ui::Button* viewWithTag(int tag) const;

  static QColor chosenColor();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void myInit();

  ui::Label* titleLabel_ = nullptr;
  ui::Button* buttons_[kButtonCount] = {nullptr, nullptr, nullptr};  // tags 1, 2, 3
  qint64 selectIndex_ = 0;
};
