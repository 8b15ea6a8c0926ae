/*
 * Turns text into a QR image in stages: libqrencode computes the modules, which are drawn one
 * pixel each, enlarged and, if a colour is given, tinted. A text that cannot be encoded becomes a
 * null image, and the later stages pass that on. Reading goes through readQRCode and turns an
 * invalid result into nullopt.
 */
#include "onboarding/qr_code_generator.h"

#include <qrencode.h>

#include <memory>

#include "onboarding/qr_code_reading.h"

namespace onboarding {
namespace {

// Added on all four sides: a code 21 modules wide becomes an image of 25 by 25 pixels.
constexpr int kQuietZone = 2;

QRecLevel encoderLevel(QRCodeGenerator::CorrectionLevel level) {
  switch (level) {
    case QRCodeGenerator::CorrectionLevel::L:
      return QR_ECLEVEL_L;
    case QRCodeGenerator::CorrectionLevel::M:
      return QR_ECLEVEL_M;
    case QRCodeGenerator::CorrectionLevel::Q:
      return QR_ECLEVEL_Q;
    case QRCodeGenerator::CorrectionLevel::H:
      return QR_ECLEVEL_H;
  }
  return QR_ECLEVEL_M;
}

}  // namespace

QImage QRCodeGenerator::createQRWithQRString(const QString& text, CorrectionLevel level) {
  const QByteArray bytes = text.toUtf8();
  // The byte count is passed along, so a zero byte does not cut the text short. Version 0 lets the
  // library pick the smallest symbol that fits. The result is null when none can be made, for
  // example when the text is too long.
  const std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(int(bytes.size()),
                        reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                        encoderLevel(level)),
      QRcode_free);
  if (!code) return {};
  const int units = code->width + 2 * kQuietZone;
  QImage image(units, units, QImage::Format_Grayscale8);
  image.fill(255);
  // The lowest bit of a module's byte is its colour, 1 for black; the other bits describe its role
  // and are masked out.
  for (int y = 0; y < code->width; ++y)
    for (int x = 0; x < code->width; ++x)
      if (code->data[y * code->width + x] & 1) image.scanLine(y + kQuietZone)[x + kQuietZone] = 0;
  return image;
}

QImage QRCodeGenerator::createUIImageWithCIImage(const QImage& units, double size) {
  if (units.isNull()) return {};
  // Rounds down to a whole factor: 25 units in a size of 110 give 4, so the image is 100 pixels
  // wide. The factor is at least 1, so a size below the unit count returns an image larger than
  // asked for.
  const int scale = std::max(1, int(std::min(size / units.width(), size / units.height())));
  // The fast transformation repeats pixels; a smooth one would blend grey into the module edges.
  return units
      .scaled(units.width() * scale, units.height() * scale, Qt::IgnoreAspectRatio,
              Qt::FastTransformation)
      .convertToFormat(QImage::Format_Grayscale8);
}

QImage QRCodeGenerator::imageBlackToTransparent(const QImage& image, double red, double green,
                                                double blue) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  QImage out(grey.size(), QImage::Format_ARGB32);
  // The components are on a scale of 0 to 255, and the mask keeps their low eight bits.
  const QRgb tint = qRgba(int(red) & 0xff, int(green) & 0xff, int(blue) & 0xff, 255);
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* in = grey.constScanLine(y);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    // Grey values below 153 become the opaque tint; from 153 up the pixel keeps its grey but gets
    // alpha 0.
    for (int x = 0; x < grey.width(); ++x)
      line[x] = in[x] < 0x99 ? tint : qRgba(in[x], in[x], in[x], 0);
  }
  return out;
}

QImage QRCodeGenerator::generateQRCoreImageWithQRCoreString(const QString& text, double size,
                                                            std::optional<QColor> color) {
  const QImage image = createUIImageWithCIImage(createQRWithQRString(text), size);
  if (!color || image.isNull()) return image;
  return imageBlackToTransparent(image, color->redF() * 255, color->greenF() * 255,
                                 color->blueF() * 255);
}

std::optional<QString> QRCodeGenerator::readQRCodeFromImage(const QImage& image) {
  const ZXing::Result result = readQRCode(image);
  if (!result.isValid()) return std::nullopt;
  return QString::fromStdString(result.text());
}

}  // namespace onboarding
