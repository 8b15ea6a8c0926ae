/*
 * Builds a row from a title label and a thin rule in the cell's content view. A reused cell gets
 * its new look through `setTitle` and `setIsSeparated`, and `layoutSubviews` fits both parts to
 * the row.
 */
#include "ui_foundation/select_mask_view_table_view_cell.h"

#include <QPainter>

namespace {

// A rule one device pixel high along the bottom of its view.
class Hairline : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // With a pixel ratio of 2 this is 0.5, so the rule fills the lower half of its one-point view.
    const qreal pixel = 1 / devicePixelRatioF();
    p.fillRect(QRectF(0, height() - pixel, width(), pixel), QColor(128, 128, 128));
  }
};

}  // namespace

SelectMaskViewTableViewCell::SelectMaskViewTableViewCell(const QString& reuseIdentifier)
    : ui::TableViewCell(CellStyle::Default, reuseIdentifier) {
  myInit();
}

void SelectMaskViewTableViewCell::myInit() {
  setBackgroundColor(Qt::white);
  titleLabel_ = new ui::Label(contentView());
  titleLabel_->setBackgroundColor(Qt::white);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignHCenter);
  lineView_ = new Hairline(contentView());
  lineView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  lineView_->hide();
  layoutSubviews();
}

void SelectMaskViewTableViewCell::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
  setBackgroundColor(Qt::white);
}

void SelectMaskViewTableViewCell::setIsSeparated(bool separated) {
  isSeparated_ = separated;
  lineView_->setVisible(separated);
}

void SelectMaskViewTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // Before `myInit` has made the label there is nothing to place.
  if (!titleLabel_) return;
  const QRect content = contentView()->rect();
  // The last point is left to the rule: a row 50 high has a label of 49 and the rule at 49.
  titleLabel_->setGeometry(0, 0, content.width(), content.height() - 1);
  lineView_->setGeometry(0, content.height() - 1, content.width(), 1);
}
