/*
 * Shows a title above a square picture button and passes taps to a weakly held delegate with the
 * view's tag and current state. The view never changes its own state on a tap; the picture follows
 * when modifyRecordButtonState is called.
 */
#include "settings/record_button_view.h"

#include <array>

#include "platform/dlog.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"

namespace settings {

namespace {

// Indexed by state, so the order matters.
const std::array<const char*, 3> kStateImages = {"ic_rec_off", "ic_rec_on", "ic_rec_normal"};

}  // namespace

RecordButtonView::RecordButtonView(QWidget* parent)
    : QWidget(parent), titleLabel_(new ui::Label(this)), button_(new ui::Button(this)) {
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignCenter);
  // Matches the initial buttonState_ of 0.
  showImage(kStateImages[0]);
  connect(button_, &ui::Button::clicked, this, [this] { clickButton(); });
}

void RecordButtonView::setTitle(const QString& title) {
  title_ = title;
  titleLabel_->setText(title);
}

void RecordButtonView::showImage(const QString& name) {
  imageName_ = name;
  button_->setBackgroundImage(ui::Image::named(name));
}

void RecordButtonView::modifyRecordButtonState(uint64_t state) {
  buttonState_ = state;
  if (state < kStateImages.size()) showImage(kStateImages[state]);
}

void RecordButtonView::clickButton() {
  DLOG("record button %lld selected %d", static_cast<long long>(tag_),
       button_->isChecked() ? 1 : 0);
  if (auto delegate = delegate_.lock()) delegate->clickRecordButtonWithTag(tag_, buttonState_);
}

void RecordButtonView::resizeEvent(QResizeEvent*) {
  titleLabel_->setGeometry(0, 0, width(), 30);
  // At 100 by 120 the button is 60 wide, starting at 20 across and 55 down, which leaves 5 below
  // it.
  const int side = int(width() * 0.6);
  button_->setGeometry((width() - side) / 2, height() - 5 - side, side, side);
}

}  // namespace settings
