#pragma once

#include <ZXing/Result.h>

#include <QImage>

namespace onboarding {

// The first QR code in the picture, its transparent parts read as white; not valid when none
// reads.
ZXing::Result readQRCode(const QImage& picture);

}  // namespace onboarding
