/*
 * Builds the frame of a modal sheet: a 64-pixel white bar with title and cancel button above a
 * grey area. viewDidLoad creates the widgets, resizeEvent places them, and a press on cancel goes
 * to clickCancelButton.
 */
#include "settings/set_base_view_controller.h"

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"

namespace settings {

namespace {

// Qt paints the palette's Window colour of a plain child widget only when autoFillBackground is
// on, so both settings are needed.
QWidget* filled(QWidget* parent, const QColor& color) {
  auto* w = new QWidget(parent);
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, color);
  w->setPalette(p);
  return w;
}

}  // namespace

void SetBaseViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  backView_ = filled(view(), QColor(236, 236, 236));
  topBar_ = filled(view(), Qt::white);
  titleLabel_ = new ui::Label(title(), topBar_);
  titleLabel_->setTextColor(Qt::black);
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setFont(ui::Style::systemFont(17));
  line_ = filled(topBar_, Qt::gray);
  cancelButton_ = new ui::Button(topBar_);
  cancelButton_->setTitle(platform::Strings::get("BaseVCLanguage1"));
  cancelButton_->setTitleColor(Qt::blue);
  connect(cancelButton_, &ui::Button::clicked, this, [this] { clickCancelButton(); });
}

void SetBaseViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  if (!backView_) return;
  const int w = view()->width();
  // The clamp keeps the height from going negative when the view is lower than the bar.
  backView_->setGeometry(0, 64, w, std::max(0, view()->height() - 64));
  topBar_->setGeometry(0, 0, w, 64);
  titleLabel_->setGeometry(0, 20, w, 44);
  // The line is a child of the bar, so 63 is the bar's last pixel row.
  line_->setGeometry(0, 63, w, 1);
  cancelButton_->setGeometry(w - 8 - 50, 20, 50, 44);
}

void SetBaseViewController::setTitle(const QString& title) {
  if (titleLabel_) titleLabel_->setText(title);
}

void SetBaseViewController::clickCancelButton() {
  // A cancel block replaces the dismissal, so the sheet stays up unless the block closes it.
  if (cancelBlock_) {
    cancelBlock_();
    return;
  }
  dismissViewController(true);
}

}  // namespace settings
