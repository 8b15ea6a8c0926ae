#pragma once

#include <QDateTime>

#include "account/http_failure.h"
#include "platform/ui/retry_status_view.h"

namespace ui {
class Label;
}  // namespace ui

namespace devices {

// The strip over the device list when a refresh could not bring the list: why, whether the rows
// below are an older list (and from when), and a button to try again.
class DeviceListStatusView : public ui::RetryStatusView {
  Q_OBJECT

 public:
  explicit DeviceListStatusView(QWidget* parent = nullptr);

  // A valid `listTime` marks the rows shown as the list the cloud gave then.
  void showFailure(account::HttpFailure failure, const QDateTime& listTime);

  ui::Label* reasonLabel() const { return reason_; }
  ui::Label* staleLabel() const { return stale_; }

  int heightForWidth(int width) const override;

 protected:
  void layoutViews(int width) override;

 private:
  ui::Label* reason_ = nullptr;
  ui::Label* stale_ = nullptr;
};

}  // namespace devices
