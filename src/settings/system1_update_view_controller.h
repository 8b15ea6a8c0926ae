#pragma once

#include <functional>
#include <memory>

#include "devices/device_model.h"
#include "settings/firmware_version_model.h"
#include "ui_foundation/base_view_controller.h"

class MyAlertView;

namespace ui {
class Button;
class Label;
}  // namespace ui

namespace settings {

class FirmwareProgressView;

// The installed and the newest firmware, and the update the device runs on request. The
// update has no time-out: the device reports progress until it is done or failed.
class System1UpdateViewController : public BaseViewController {
  Q_OBJECT

 public:
  System1UpdateViewController();
  ~System1UpdateViewController() override;

  void setTitleName(const QString& title) { titleName_ = title; }
  void setDevModel(const devices::DeviceModelPtr& model) { devModel_ = model; }
  void setFirmWareVersionModel(const std::shared_ptr<FirmwareVersionModel>& model) {
    firmWareVersionModel_ = model;
  }
  void setComplitionBlock(std::function<void(const QString&)> block) {
    complitionBlock_ = std::move(block);
  }

  void clickConfirmButton();
  // One update reply (113) of the device, on the main thread: 0–254 progress, 100 done, 255
  // failed.
  void updateResult(int value);

  bool updateOffered() const;
  ui::Label* oldFirmwareVersionLabel() const { return oldFirmwareVersionLabel_; }
  ui::Label* firmwareVersionLabel() const { return firmwareVersionLabel_; }
  ui::Label* updateDesctiptionLabel() const { return updateDesctiptionLabel_; }
  ui::Button* confirmButton() const { return confirmButton_; }
  FirmwareProgressView* progressView() const { return progressView_; }
  MyAlertView* myAlertView();

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class LinkEvents;
  void showOffered(bool offered);

  QString titleName_;
  devices::DeviceModelPtr devModel_;
  std::shared_ptr<FirmwareVersionModel> firmWareVersionModel_;
  std::function<void(const QString&)> complitionBlock_;
  std::shared_ptr<LinkEvents> linkEvents_;
  ui::Label* nameLabel_ = nullptr;
  ui::Label* oldFirmwareVersionLabel_ = nullptr;
  ui::Label* firmwareVersionLabel_ = nullptr;
  ui::Label* newestRow_ = nullptr;
  QWidget* newestSeparator_ = nullptr;
  QWidget* nameSeparator_ = nullptr;
  QWidget* installedSeparator_ = nullptr;
  ui::Label* updateDesctiptionLabel_ = nullptr;
  ui::Button* confirmButton_ = nullptr;
  FirmwareProgressView* progressView_ = nullptr;
  MyAlertView* myAlertView_ = nullptr;
};

}  // namespace settings
