#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace onboarding {

// QR images of a text (error correction M, the text's UTF-8 bytes, a quiet zone of two
// modules), scaled by a whole factor so every module keeps sharp edges, and QR codes read back
// from pictures.
class QRCodeGenerator {
 public:
  // One pixel per unit: black modules on white, quiet zone included.
  static QImage createQRWithQRString(const QString& text);
  // Scaled by the largest whole factor that fits `size`; grey, no alpha.
  static QImage createUIImageWithCIImage(const QImage& units, double size);
  // Light pixels transparent, dark ones in the colour.
  static QImage imageBlackToTransparent(const QImage& image, double red, double green, double blue);
  // The whole generation: plain without a colour, tinted with one.
  static QImage generateQRCoreImageWithQRCoreString(const QString& text, double size,
                                                    std::optional<QColor> color = std::nullopt);

  // The first QR code in the picture (transparent parts read as white), or nothing.
  static std::optional<QString> readQRCodeFromImage(const QImage& image);
};

}  // namespace onboarding
