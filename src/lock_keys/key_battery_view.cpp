/*
 * Draws a battery as an outline picture with a white fill over it and the level as text at its
 * left. The fill is computed from the outline's current geometry and the picture's own height, so
 * it is laid out again after a resize and after a new level.
 */
#include "key_battery_view.h"

#include <algorithm>
#include <cmath>

#include "platform/strings.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace lock_keys {
namespace {

constexpr int kLabelGap = 5;
constexpr int kRightInset = 20;
constexpr qreal kDefaultPictureHeight = 30;

}  // namespace

// Siblings stack in the order of creation, so the fill lies above the outline picture.
KeyBatteryView::KeyBatteryView(QWidget* parent)
    : QWidget(parent),
      batImageView_(new ui::ImageView(ui::Image::named("Battery_white"), this)),
      batBackView_(new QWidget(this)),
      batLabel_(new ui::Label(this)) {
  batBackView_->setAutoFillBackground(true);
  QPalette p = batBackView_->palette();
  p.setColor(QPalette::Window, Qt::white);
  batBackView_->setPalette(p);
  QFont font = batLabel_->font();
  font.setPixelSize(13);
  batLabel_->setFont(font);
  batLabel_->setTextColor(Qt::white);
  batLabel_->setAlignment(Qt::AlignRight);
  batLabel_->setText(text());
}

void KeyBatteryView::setLevel(int level) {
  level_ = std::clamp(level, 0, 100);
  batLabel_->setText(text());
  layoutFill();
}

QString KeyBatteryView::text() const {
  // At level 85 the inner text becomes "85%", which replaces the "%@" in the localized string.
  return platform::Strings::get("KeyManagerViewLanguage5")
      .replace(QStringLiteral("%@"), QStringLiteral("%1%").arg(level_));
}

qreal KeyBatteryView::pictureHeight() const {
  const qreal h = batImageView_->image().size().height();
  // The result is a divisor in inset and batWidth, so it must not be zero.
  return h > 0 ? h : kDefaultPictureHeight;
}

qreal KeyBatteryView::fillWidth() const {
  const QRect outline = batImageView_->geometry();
  // An outline 60 wide and 30 high from a picture 30 high leaves 60 - 5 - 13 = 42, so level 50
  // fills 21.
  return std::max(0.0, batWidth(outline.width(), outline.height(), pictureHeight())) * level_ /
         100.0;
}

void KeyBatteryView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int h = height();
  const QSizeF picture = batImageView_->image().size();
  const int w = picture.height() > 0 ? qRound(h * picture.width() / picture.height()) : h;
  batImageView_->setGeometry(width() - kRightInset - w, 0, w, h);
  batLabel_->setGeometry(0, 0, std::max(0, batImageView_->x() - kLabelGap), h);
  // Comes last because it reads the outline geometry set above.
  layoutFill();
}

void KeyBatteryView::layoutFill() {
  const QRect outline = batImageView_->geometry();
  const qreal in = inset(outline.height(), pictureHeight());
  batBackView_->setGeometry(
      QRectF(outline.x() + in, outline.y() + in, fillWidth(), outline.height() - 2 * in).toRect());
}

}  // namespace lock_keys
