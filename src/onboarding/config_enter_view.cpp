/*
 * Lays out a row with a title, a text field and a line beneath them. Changes of size or title
 * width go through layoutViews(), which places all three children from the current values.
 */
#include "onboarding/config_enter_view.h"

namespace onboarding {

ConfigEnterView::ConfigEnterView() {
  titleLabel_ = new ui::Label(this);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignLeft);
  textField_ = new ui::TextField(this);
  textField_->setTextColor(Qt::black);
  textField_->setAlignment(Qt::AlignLeft);
  separator_ = new QWidget(this);
  separator_->setAutoFillBackground(true);
  QPalette palette = separator_->palette();
  palette.setColor(QPalette::Window, Qt::gray);
  separator_->setPalette(palette);
  layoutViews();
}

void ConfigEnterView::setTitleName(const QString& name) {
  titleName_ = name;
  titleLabel_->setText(name);
}

void ConfigEnterView::setTitleW(double width) {
  titleW_ = width;
  layoutViews();
}

void ConfigEnterView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutViews();
}

// At 320 by 50 with the default title width of 60, the title spans 20 to 80, the field starts at
// 100, is 200 wide and 40 high at y 5, and the line sits at y 48. A row too narrow gives the field
// zero width.
void ConfigEnterView::layoutViews() {
  const int titleWidth = qRound(titleW_);
  titleLabel_->setGeometry(20, 0, titleWidth, height());
  const int fieldLeft = 20 + titleWidth + 20;
  const int fieldHeight = qRound(height() * 0.8);
  textField_->setGeometry(fieldLeft, (height() - fieldHeight) / 2,
                          std::max(0, width() - 20 - fieldLeft), fieldHeight);
  separator_->setGeometry(0, height() - 2, width(), 2);
}

}  // namespace onboarding
