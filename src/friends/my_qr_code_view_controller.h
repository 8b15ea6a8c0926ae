#pragma once

#include <memory>

#include "account/user_info_model.h"
#include "ui_foundation/base_view_controller.h"

namespace friends {

class MyQRCodeView;

// The user's own QR code on a blue screen, for another user to scan.
class MyQRCodeViewController : public BaseViewController {
  Q_OBJECT

 public:
  // Before the view loads.
  void setInfoModel(std::shared_ptr<account::UserInfoModel> model) {
    infoModel_ = std::move(model);
  }
  const std::shared_ptr<account::UserInfoModel>& infoModel() const { return infoModel_; }
  MyQRCodeView* qrCodeView() const { return qrCodeView_; }

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::shared_ptr<account::UserInfoModel> infoModel_;
  MyQRCodeView* qrCodeView_ = nullptr;
};

}  // namespace friends
