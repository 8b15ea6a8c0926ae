#include "device_list_status_view.h"

#include <QLocale>

#include "platform/strings.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace devices {
namespace {

constexpr int kGap = 6;

}  // namespace

DeviceListStatusView::DeviceListStatusView(QWidget* parent)
    : RetryStatusView(platform::Strings::get("DeviceListRetry"), QColor(30, 120, 220), parent) {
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

void DeviceListStatusView::layoutViews(int width) {
  const int inner = width - 2 * kMargin;
  int y = kMargin;
  reason_->setGeometry(kMargin, y, inner, reason_->heightForWidth(inner));
  y += reason_->height() + kGap;
  if (!stale_->isHidden()) {
    stale_->setGeometry(kMargin, y, inner, stale_->heightForWidth(inner));
    y += stale_->height() + kGap;
  }
  retryButton()->setGeometry(width - kMargin - kButtonWidth, y, kButtonWidth, kButtonHeight);
}

}  // namespace devices
