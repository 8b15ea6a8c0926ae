/*
 * Lays out an icon and a text field by hand, again after each resize and each new picture, since
 * the icon's width depends on both.
 */
#include "account/login_tf_view.h"

namespace account {
namespace {

constexpr int kFieldLeft = 50;

}  // namespace

LoginTFView::LoginTFView(QWidget* parent) : QWidget(parent) { myInit(); }

void LoginTFView::myInit() {
  setAttribute(Qt::WA_TranslucentBackground);
  headIconView_ = new ui::ImageView(this);
  headIconView_->setBackgroundColor(Qt::transparent);
  textField_ = new ui::TextField(this);
  textField_->setTextColor(Qt::transparent);
  textField_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  textField_->setFrame(false);
  layoutParts();
}

void LoginTFView::setHeadImage(const ui::Image& image) {
  headImage_ = image;
  headIconView_->setImage(image);
  layoutParts();
}

void LoginTFView::resizeEvent(QResizeEvent*) { layoutParts(); }

void LoginTFView::layoutParts() {
  // The icon keeps its picture's proportions at whatever height the row has.
  const QSizeF picture = headImage_.size();
  // A picture of 20 by 40 in a row 30 high gets a width of 15. Without a picture height the width
  // is 0, which also avoids dividing by zero.
  const int iconWidth =
      picture.height() > 0 ? qRound(height() * picture.width() / picture.height()) : 0;
  headIconView_->setGeometry(0, 0, iconWidth, height());
  // A row narrower than 50 gives the field no width instead of a negative one.
  textField_->setGeometry(kFieldLeft, 0, qMax(0, width() - kFieldLeft), height());
}

}  // namespace account
