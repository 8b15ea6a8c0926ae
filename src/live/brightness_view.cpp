#include "live/brightness_view.h"

#include <QPointer>
#include <algorithm>
#include <mutex>

#include "platform/strings.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/view.h"

namespace live {
namespace {

constexpr double W = BrightnessView::kSide;
constexpr double H = BrightnessView::kSide;
// The level bar's top and the width of one segment.
constexpr double kBarY = 3 * H / 4 + H / 8 - 4;
constexpr double kSegment = (W - 24 - 17) / 16;

// Frames in points are fractional; each edge snaps to the nearest pixel, so neighbours that
// share an edge in points share it on screen.
QRect snapped(const QRectF& frame) {
  const int left = qRound(frame.left()), top = qRound(frame.top());
  return {left, top, qRound(frame.right()) - left, qRound(frame.bottom()) - top};
}

ui::View* makeView(QWidget* parent, const QColor& color, const QRectF& frame) {
  auto* view = new ui::View(parent);
  view->setBackgroundColor(color);
  view->setGeometry(snapped(frame));
  return view;
}

}  // namespace

BrightnessView* BrightnessView::instance() {
  static std::mutex mutex;
  static QPointer<BrightnessView> shared;
  std::lock_guard lock(mutex);
  if (!shared) shared = new BrightnessView;
  return shared;
}

BrightnessView::BrightnessView() : QWidget(nullptr) {
  setFixedSize(kSide, kSide);
  setupUI();
}

void BrightnessView::setupUI() {
  // The grey square with its corners; the white layer over it keeps to them.
  auto* square = makeView(this, Qt::gray, QRectF(0, 0, W, H));
  square->setCornerRadius(10);
  backView_ = makeView(this, QColor::fromRgbF(1, 1, 1, 0.4f), QRectF(0, 0, W, H));
  backView_->setCornerRadius(10);

  brightnessLabel_ = new ui::Label(platform::Strings::get("LiveViewLanguage25"), this);
  brightnessLabel_->setAlignment(Qt::AlignHCenter);
  brightnessLabel_->setTextColor(Qt::black);
  brightnessLabel_->setFont(ui::Style::systemFont(17));
  brightnessLabel_->setGeometry(snapped(QRectF(0, 0, W, H / 4)));

  brightnessImageView_ = new ui::ImageView(ui::Image::named("sun83"), this);
  brightnessImageView_->setGeometry(snapped(QRectF(H / 4 + 5, H / 4 + 5, H / 2 - 10, H / 2 - 10)));

  makeView(this, Qt::darkGray, QRectF(12, kBarY, W - 24, 8));
  for (int i = 0; i < kSegments; ++i) {
    makeView(this, Qt::white, QRectF(13 + i + i * kSegment, kBarY + 1, kSegment, 6));
  }
  progressView2_ = makeView(this, Qt::darkGray, QRectF(12, kBarY, W - 24, 8));
  setBrightness(0);
}

void BrightnessView::setBrightness(int64_t n) {
  n = std::clamp<int64_t>(n, 0, kSegments);
  const double b = (kSegment + 1) * double(n);
  progressFrame_ = QRectF(12 + b, kBarY, (W - 24) - b, 8);
  progressView2_->setGeometry(snapped(progressFrame_));
  brightness_ = n;
}

}  // namespace live
