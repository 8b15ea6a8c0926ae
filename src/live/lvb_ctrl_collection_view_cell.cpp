/*
 * Draws one button record as an icon over a caption and passes clicks on to the delegate. The cell
 * keeps no copy of the record, so a changed record shows only after another refreshUIWithModel.
 */
#include "live/lvb_ctrl_collection_view_cell.h"

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace live {
namespace {

constexpr int kButtonSide = 50;

}  // namespace

LVBCtrlCollectionViewCell::LVBCtrlCollectionViewCell(QWidget* parent)
    : QWidget(parent), button_(new ui::Button(this)), titleLabel_(new ui::Label(this)) {
  myInit();
}

void LVBCtrlCollectionViewCell::myInit() {
  connect(button_, &ui::Button::clicked, this, &LVBCtrlCollectionViewCell::clickButton);
  titleLabel_->setTextColor(QColor(128, 128, 128));
  titleLabel_->setFont(ui::Style::systemFont(14));
  titleLabel_->setAlignment(Qt::AlignHCenter);
  titleLabel_->setText(QStringLiteral("text"));
}

void LVBCtrlCollectionViewCell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // In a cell 80 wide the button starts at x = 15.
  button_->setGeometry((width() - kButtonSide) / 2, 0, kButtonSide, kButtonSide);
  // The caption takes the height left under the button, held at 0 when the cell is shorter than
  // 50.
  titleLabel_->setGeometry(0, kButtonSide, width(), std::max(0, height() - kButtonSide));
}

void LVBCtrlCollectionViewCell::refreshUIWithModel(const LVBButtonModel& model) {
  const bool empty = model.buttonType == 0;
  button_->setHidden(empty);
  titleLabel_->setHidden(empty);
  // An empty slot keeps its old images and text, hidden, until a later record replaces them.
  if (empty) return;
  const ui::Image image = ui::Image::named(model.imageName);
  const ui::Image selected = ui::Image::named(model.selectedImageName);
  button_->setBackgroundImage(image);
  button_->setBackgroundImage(selected, ui::Button::Selected);
  // A pressed button shows the same picture as a selected one.
  button_->setBackgroundImage(selected, ui::Button::Highlighted);
  titleLabel_->setText(model.title);
  button_->setSelected(model.selected);
}

void LVBCtrlCollectionViewCell::clickButton() {
  if (delegate_) delegate_->didClickButtonWithIndexPath(indexPath_);
}

}  // namespace live
