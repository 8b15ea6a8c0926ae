#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <optional>

namespace onboarding {

// QR images of a text (the text's UTF-8 bytes, a quiet zone of two modules), scaled by a whole
// factor so every module keeps sharp edges, and QR codes read back from pictures.
class QRCodeGenerator {
 public:
  // The share of the modules a code can lose and still read: about 7, 15, 25 and 30 %.
  enum class CorrectionLevel { L, M, Q, H };

  // One pixel per unit: black modules on white, quiet zone included. Onboarding's codes carry
  // nothing over them and stay at M; a code with a picture over its middle needs more.
  static QImage createQRWithQRString(const QString& text,
                                     CorrectionLevel level = CorrectionLevel::M);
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
