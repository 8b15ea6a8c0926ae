#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "account/user_info_model.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace friends {

// The card of the user's QR code: the icon and name at the top, the code with the icon in its
// centre below. A record without a user name, or a payload too long for a code, shows none.
class MyQRCodeView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kModule = 10;  // points per module
  static constexpr int kLogoBack = 110;
  static constexpr int kLogo = 100;

  MyQRCodeView();

  void showQRCodeWithUserInfoModel(const account::UserInfoModel& model);
  // The plain code at error correction Q, each module 10 x 10, without quiet zone; null when
  // there is no code.
  static QImage createQRCodeWithModel(const account::UserInfoModel& model);
  // The code with a white rounded square and the logo in its centre, shown in the code view.
  void combineQRCodeImage(const QImage& code, const QImage& logo);
  // The code with the logo on it and the user name under it.
  static QImage createQRCodeWithModel(const account::UserInfoModel& model, const QImage& logo);

  const QImage& qrCodeImg() const { return qrCodeImg_; }
  ui::ImageView* qrCodeView() const { return qrCodeView_; }
  ui::Label* userNameLabel() const { return userNameLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ui::ImageView* qrCodeView_;
  ui::ImageView* iconView_;
  ui::Label* userNameLabel_;
  QImage qrCodeImg_;
};

}  // namespace friends
