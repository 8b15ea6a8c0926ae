/*
 * Turns a user record into a payload text, the text into a QR image and the image into what the
 * card shows. The plain code is kept apart from the decorated one: logo and white backing are
 * painted on a copy for display. A failed encoding travels on as a null image, which clears the
 * code view instead of leaving the previous user's code there.
 */
#include "my_qr_code_view.h"

#include <QPainter>
#include <QPainterPath>

#include "onboarding/qr_code_generator.h"
#include "platform/dlog.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "user_qr_code_payload.h"

namespace friends {
namespace {

// The generator's quiet zone: the card's white surround is the code's quiet zone.
constexpr int kQuietZone = 2;

QImage logoImage() {
  const ui::Image icon = ui::Image::named("my_user_ic");
  QImage image(MyQRCodeView::kLogo, MyQRCodeView::kLogo, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before the icon is drawn over it.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  icon.draw(painter, QRectF(image.rect()));
  return image;
}

}  // namespace

MyQRCodeView::MyQRCodeView() {
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  qrCodeView_ = new ui::ImageView(this);
  iconView_ = new ui::ImageView(ui::Image::named("my_user_ic"), this);
  userNameLabel_ = new ui::Label(this);
  userNameLabel_->setTextColor(Qt::black);
  userNameLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// All sizes follow the width. At 300 x 360 the icon is 60, the code is 240 at x 30 and y 360 - 30
// - 240 = 90, and the name starts at 100 with the remaining 200.
void MyQRCodeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int icon = 60 * w / 300;
  iconView_->setGeometry(20, 10, icon, icon);
  const int code = w * 4 / 5;
  qrCodeView_->setGeometry((w - code) / 2, height() - 30 - code, code, code);
  userNameLabel_->setGeometry(20 + icon + 20, 10, std::max(0, w - (icon + 40)), icon);
}

void MyQRCodeView::showQRCodeWithUserInfoModel(const account::UserInfoModel& model) {
  qrCodeImg_ = createQRCodeWithModel(model);
  userNameLabel_->setText(model.username);
  combineQRCodeImage(qrCodeImg_, logoImage());
}

QImage MyQRCodeView::createQRCodeWithModel(const account::UserInfoModel& model) {
  const auto text = UserQRCodePayload::encode(model.username, model.user_id);
  if (!text) {
    DLOG("user code: the record has no user name");
    return {};
  }
  // The logo's square covers about 7 % of the modules: level Q still reads past that.
  const QImage units = onboarding::QRCodeGenerator::createQRWithQRString(
      *text, onboarding::QRCodeGenerator::CorrectionLevel::Q);
  if (units.isNull()) {
    DLOG("user code: the payload is too long for a code");
    return {};
  }
  // Cuts the generator's margin at one pixel per module: a 25-pixel image leaves 21 modules, which
  // become 210 x 210. Fast transformation keeps module edges sharp, where smoothing would blur
  // them.
  const QImage bare = units.copy(kQuietZone, kQuietZone, units.width() - 2 * kQuietZone,
                                 units.height() - 2 * kQuietZone);
  return bare.scaled(bare.size() * kModule, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void MyQRCodeView::combineQRCodeImage(const QImage& code, const QImage& logo) {
  if (code.isNull()) {
    qrCodeView_->setImage(ui::Image());
    return;
  }
  // Painting works on a converted copy, so the image passed in, which may be qrCodeImg_, stays
  // plain.
  QImage composite = code.convertToFormat(QImage::Format_ARGB32);
  QPainter painter(&composite);
  painter.setRenderHint(QPainter::Antialiasing);
  // In a code 370 wide the backing starts at 130 and the logo at 135, leaving a white rim of 5 on
  // each side.
  const QRectF back((code.width() - kLogoBack) / 2.0, (code.height() - kLogoBack) / 2.0, kLogoBack,
                    kLogoBack);
  QPainterPath rounded;
  rounded.addRoundedRect(back, 10, 10);
  painter.setPen(Qt::white);
  painter.fillPath(rounded, Qt::white);
  painter.drawPath(rounded);
  painter.drawImage(
      QRectF((code.width() - kLogo) / 2.0, (code.height() - kLogo) / 2.0, kLogo, kLogo), logo);
  // Painting must be finished before the image is handed on.
  painter.end();
  qrCodeView_->setImage(ui::Image(composite));
}

// Independent of the card's widgets. A code 370 wide gives an image of 370 x 400: the logo covers
// 155 to 215 both ways, and the name is centred in the 30-point strip below.
QImage MyQRCodeView::createQRCodeWithModel(const account::UserInfoModel& model,
                                           const QImage& logo) {
  const QImage code = createQRCodeWithModel(model);
  if (code.isNull()) return {};
  QImage out(code.width(), code.height() + 30, QImage::Format_ARGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.drawImage(0, 0, code);
  painter.drawImage(QRectF(code.width() / 2.0 - 30, code.height() / 2.0 - 30, 60, 60), logo);
  QFont font = painter.font();
  font.setPixelSize(17);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, code.height(), code.width(), 30), Qt::AlignCenter, model.username);
  return out;
}

}  // namespace friends
