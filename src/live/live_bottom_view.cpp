/*
 * Builds a bar with one button and a line on top, and folds it to zero height when the device's
 * type or share rules it out. setupUI creates the children and refresh sets the height;
 * resizeEvent then refits them, and a tap runs through clickBtn to the stored callback. Until
 * setupUI has run the child pointers are null, which the later methods check.
 */
#include "live/live_bottom_view.h"

#include <QGraphicsOpacityEffect>
#include <algorithm>

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/screen.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"
#include "ui_foundation/my_image.h"

namespace live {

namespace {

// By the screen's longer side: the size read while the screen turns may still be landscape.
int visibleHeight() {
  const QSize screen = ui::Screen::size();
  return std::max(screen.width(), screen.height()) <= 480 ? 35 : 50;
}

}  // namespace

LiveBottomView::LiveBottomView(QWidget* parent) : QWidget(parent) {
  setFixedHeight(visibleHeight());
}

void LiveBottomView::setupUI(std::function<void()> tapBtnBlock) {
  tapBtnBlock_ = std::move(tapBtnBlock);
  button_ = new ui::Button(this);
  button_->setGeometry(rect());
  button_->setTitle(platform::Strings::get("LiveViewLanguage3"));
  button_->setTitleColor(ui::Style::accent());
  button_->setTitleFont(ui::Style::systemFont(15));
  button_->setBackgroundColor(Qt::white);
  // At least one pixel each way, so the colour images have an area even if the bar has none yet.
  const QRectF frame(QPointF(0, 0), QSizeF(size().expandedTo(QSize(1, 1))));
  button_->setBackgroundImage(ui::Image(MyImage::createImageWithColor(Qt::white, frame)));
  const QColor pressed =
      QColor::fromRgbF(0.9254901960784314f, 0.9254901960784314f, 0.9254901960784314f, 1);
  button_->setBackgroundImage(ui::Image(MyImage::createImageWithColor(pressed, frame)),
                              ui::Button::Highlighted);
  connect(button_, &ui::Button::clicked, this, [this] { clickBtn(button_); });
  button_->show();

  auto* line = new ui::View(this);
  line->setBackgroundColor(Qt::gray);
  // The line lies over the button's top edge, so touches must pass through it.
  line->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->setGeometry(0, 0, width(), 1);
  line->show();
  line_ = line;
}

void LiveBottomView::refresh(const devices::DeviceModelPtr& device) {
  bool hidden = true;
  if (device) {
    const int type = device->deviceType();
    // Types 3, 4 and 5 hide the bar even for the owner. A type 2 device shows it when owned, but
    // when shared only with isReplay_theater.
    hidden = type == 3 || type == 4 || type == 5 || (device->isShare && !device->isReplay_theater);
  }
  // Hiding alone would leave the old fixed height in heightConstraint, which the owner's layout
  // reads.
  setFixedHeight(hidden ? 0 : visibleHeight());
  setHidden(hidden);
}

void LiveBottomView::clickBtn(ui::Button*) {
  if (tapBtnBlock_) tapBtnBlock_();
}

void LiveBottomView::setUserInteractionEnabled(bool enabled) {
  interactive_ = enabled;
  setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
  if (button_) button_->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
  if (enabled) {
    setGraphicsEffect(nullptr);
  } else {
    // The widget owns its effect and deletes the previous one on each set, so repeated calls do
    // not pile up.
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(0.5);
    setGraphicsEffect(dim);
  }
}

void LiveBottomView::resizeEvent(QResizeEvent*) {
  if (button_) button_->setGeometry(rect());
  if (line_) line_->setGeometry(0, 0, width(), 1);
}

}  // namespace live
