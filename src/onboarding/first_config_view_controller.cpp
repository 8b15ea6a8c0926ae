#include "onboarding/first_config_view_controller.h"

#include "onboarding/second_ap_config_view_controller.h"
#include "platform/strings.h"
#include "platform/ui/navigation_controller.h"
#include "ui_foundation/my_image.h"

namespace onboarding {

void styleConfigButton(ui::Button* button) {
  button->setTitleColor(Qt::white);
  button->setCornerRadius(5);
}

void roundConfigButton(ui::Button* button) {
  const QRectF size(QPointF(), button->size());
  button->setCornerRadius(button->height() / 2.0);
  button->setBackgroundImage(ui::Image(MyImage::createImageWithColor(QColor(18, 150, 219), size)));
  button->setBackgroundImage(ui::Image(MyImage::createImageWithColor(Qt::gray, size)),
                             ui::Button::Highlighted);
}

FirstConfigViewController::FirstConfigViewController() = default;

void FirstConfigViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Strings::get("ConfigViewLanguage3"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);

  desLabel_ = new ui::Label(this);
  desLabel_->setTextColor(Qt::gray);
  desLabel_->setAlignment(Qt::AlignLeft);
  desLabel_->setNumberOfLines(0);
  desLabel_->setText(platform::Strings::get("ConfigViewLanguage19"));
  desLabel_->setLineSpacing(10);

  nextButton_ = new ui::Button(this);
  nextButton_->setTitle(platform::Strings::get("ConfigViewLanguage5"));
  styleConfigButton(nextButton_);
  connect(nextButton_, &ui::Button::clicked, this, [this] { clickNextButton(); });
  layoutViews();
}

void FirstConfigViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  if (isViewLoaded()) layoutViews();
}

void FirstConfigViewController::layoutViews() {
  const int w = qRound(width() * 0.8);
  const int h = desLabel_->sizeThatFits(QSize(w, 0)).height();
  desLabel_->setGeometry((width() - w) / 2, height() / 2 - 40 - h / 2, w, h);
  nextButton_->setGeometry(20, height() - 60 - 40, std::max(0, width() - 40), 40);
  roundConfigButton(nextButton_);
}

void FirstConfigViewController::clickNextButton() {
  auto next = std::make_shared<SecondApConfigViewController>();
  next->setIsAddDevice(isAddDevice_);
  next->setDeviceModel(deviceModel_);
  if (auto* navigation = navigationController()) navigation->pushViewController(next, true);
}

}  // namespace onboarding
