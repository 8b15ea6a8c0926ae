#pragma once

#include <QDateTime>
#include <QWidget>

#include "account/http_failure.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace devices {

// The strip over the device list when a refresh could not bring the list: why, whether the rows
// below are an older list (and from when), and a button to try again.
class DeviceListStatusView : public QWidget {
  Q_OBJECT

 public:
  explicit DeviceListStatusView(QWidget* parent = nullptr);

  // A valid `listTime` marks the rows shown as the list the cloud gave then.
  void showFailure(account::HttpFailure failure, const QDateTime& listTime);

  ui::Label* reasonLabel() const { return reason_; }
  ui::Label* staleLabel() const { return stale_; }
  ui::Button* retryButton() const { return retry_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 signals:
  void retryClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutViews(int width);

  ui::Label* reason_ = nullptr;
  ui::Label* stale_ = nullptr;
  ui::Button* retry_ = nullptr;
};

}  // namespace devices
