/*
 * Shows a picture above a text, both centred across and sized as a share of the screen's width.
 * viewDidLoad makes the children and each resize places them, the text last because its top
 * depends on the picture's bottom.
 */
#include "ui_foundation/un_done_view_controller.h"

#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/style.h"

namespace {

constexpr int kPictureTop = 30;
constexpr int kTextGap = 20;
constexpr qreal kLineSpacing = 10;

}  // namespace

UNDoneViewController::UNDoneViewController() = default;

void UNDoneViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  pictureView_ = new ui::ImageView(ui::Image::named(QStringLiteral("ic_unfinish.jpg")), this);
  pictureView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);

  textLabel_ = new ui::Label(platform::Strings::get("unfinishLanguage1"), this);
  textLabel_->setTextColor(Qt::black);
  textLabel_->setAlignment(Qt::AlignLeft);
  textLabel_->setNumberOfLines(0);
  textLabel_->setLineSpacing(kLineSpacing);

  if (ui::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(false);
}

void UNDoneViewController::resizeEvent(QResizeEvent*) {
  // Until viewDidLoad has run there are no children to place.
  if (!pictureView_) return;
  const QSizeF natural = pictureView_->image().size();
  const qreal width = 0.6 * this->width();
  // On a screen 400 wide a 300 by 200 picture becomes 240 by 160. An image without a size gets
  // height 0 in place of a division by zero.
  const qreal height = natural.width() > 0 ? width * natural.height() / natural.width() : 0;
  pictureView_->setGeometry(
      QRectF((this->width() - width) / 2, kPictureTop, width, height).toRect());
  const int textWidth = qRound(0.7 * this->width());
  // QRect's bottom() is the last row inside the rectangle, hence the extra 1 before the gap.
  textLabel_->setGeometry((this->width() - textWidth) / 2,
                          pictureView_->geometry().bottom() + 1 + kTextGap, textWidth,
                          textLabel_->heightForWidth(textWidth));
}
