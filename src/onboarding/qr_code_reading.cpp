/*
 * Paints the picture over white, converts it to grey and lets ZXing look for QR codes alone.
 */
#include "onboarding/qr_code_reading.h"

#include <ZXing/ReadBarcode.h>

#include <QPainter>

namespace onboarding {

ZXing::Result readQRCode(const QImage& picture) {
  if (picture.isNull()) return {};
  QImage flat(picture.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  {
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
  }
  const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
  // The view borrows the pixels of grey, which must outlive the read. The row length is passed
  // because QImage pads rows to four bytes.
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                              ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  return ZXing::ReadBarcode(view, hints);
}

}  // namespace onboarding
