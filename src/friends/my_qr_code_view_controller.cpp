/*
 * Centres a fixed 300 x 360 code card on load and again on each resize.
 */
#include "my_qr_code_view_controller.h"

#include "my_qr_code_view.h"

namespace friends {

void MyQRCodeViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  QPalette blue = palette();
  blue.setColor(QPalette::Window, QColor(18, 150, 219));
  setPalette(blue);
  qrCodeView_ = new MyQRCodeView;
  qrCodeView_->setParent(this);
  qrCodeView_->resize(300, 360);
  qrCodeView_->move((width() - 300) / 2, (height() - 360) / 2);
  // Without a model an empty record is shown, which has no user name and so yields no code.
  qrCodeView_->showQRCodeWithUserInfoModel(infoModel_ ? *infoModel_ : account::UserInfoModel());
}

void MyQRCodeViewController::resizeEvent(QResizeEvent* event) {
  BaseViewController::resizeEvent(event);
  // The card does not exist until the view has loaded.
  if (qrCodeView_) qrCodeView_->move((width() - 300) / 2, (height() - 360) / 2);
}

}  // namespace friends
