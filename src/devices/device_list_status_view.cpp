#include "device_list_status_view.h"

#include <QLocale>

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace devices {
namespace {

constexpr int kMargin = 12;
constexpr int kGap = 6;
constexpr int kButtonHeight = 32;
constexpr int kButtonWidth = 110;

}  // namespace

DeviceListStatusView::DeviceListStatusView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("devices--DeviceListStatusView { background-color: rgb(255, 243, 224); }");
  reason_ = new ui::Label(this);
  reason_->setNumberOfLines(0);
  reason_->setTextColor(QColor(170, 40, 20));
  QFont bold = reason_->font();
  bold.setBold(true);
  reason_->setFont(bold);
  stale_ = new ui::Label(this);
  stale_->setNumberOfLines(0);
  stale_->setTextColor(QColor(90, 90, 90));
  retry_ = new ui::Button(this);
  retry_->setTitle(platform::Strings::get("DeviceListRetry"));
  retry_->setTitleColor(Qt::white);
  retry_->setBackgroundColor(QColor(30, 120, 220));
  retry_->setCornerRadius(6);
  connect(retry_, &QAbstractButton::clicked, this, &DeviceListStatusView::retryClicked);
}

void DeviceListStatusView::showFailure(account::HttpFailure failure, const QDateTime& listTime) {
  reason_->setText(account::httpFailureText(failure));
  stale_->setVisible(listTime.isValid());
  if (listTime.isValid()) {
    stale_->setText(platform::Strings::get("DeviceListNotCurrent")
                        .arg(QLocale().toString(listTime.toLocalTime(), QLocale::ShortFormat)));
  }
  layoutViews(width());
}

int DeviceListStatusView::heightForWidth(int width) const {
  const int inner = width - 2 * kMargin;
  int h = kMargin + reason_->heightForWidth(inner) + kGap;
  if (!stale_->isHidden()) h += stale_->heightForWidth(inner) + kGap;
  return h + kButtonHeight + kMargin;
}

void DeviceListStatusView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutViews(width());
}

void DeviceListStatusView::layoutViews(int width) {
  const int inner = width - 2 * kMargin;
  int y = kMargin;
  reason_->setGeometry(kMargin, y, inner, reason_->heightForWidth(inner));
  y += reason_->height() + kGap;
  if (!stale_->isHidden()) {
    stale_->setGeometry(kMargin, y, inner, stale_->heightForWidth(inner));
    y += stale_->height() + kGap;
  }
  retry_->setGeometry(width - kMargin - kButtonWidth, y, kButtonWidth, kButtonHeight);
}

}  // namespace devices
