/*
 * Shows one event's snapshot on a page and lets the user zoom and move it by pinch, double tap and
 * drag. The picture's place is held in bounds_, scale_, anchor_ and position_, from which
 * imageFrame derives the rectangle that apply gives the image view. Gestures change these
 * directly, then animate to a settled place; tmpScale_ and tmpCenter_ carry the settled values
 * into the next gesture. refreshUIWithModel clears all of this before the cell shows another
 * event.
 */
#include "event_list_collection_view_cell.h"

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "snapshot_page_geometry.h"
#include "snapshot_url.h"

namespace media_library {

namespace {

constexpr int kAnimationMs = 300;
constexpr double kZoomedScale = SnapshotPageGeometry::kMaximumScale;

}  // namespace

EventListCollectionViewCell::EventListCollectionViewCell()
    : ui::CollectionViewCell(getString()),
      screenWidth_(ui::Screen::size().width()),
      screenHeight_(ui::Screen::size().height()),
      backView_(new QWidget(this)),
      imageView_(new ui::ImageView(backView_)),
      indicator_(new ui::ActivityIndicatorView(
          ui::ActivityIndicatorView::IndicatorStyle::WhiteLarge, backView_)),
      countLabel_(new ui::Label(QStringLiteral("1/10"), backView_)),
      pan_(nullptr) {
  imageView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  // Lets the mouse through to backView_, where the gesture recognizers sit.
  imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  indicator_->setColor(Qt::lightGray);
  indicator_->setHidesWhenStopped(true);
  indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
  countLabel_->setTextColor(Qt::white);
  countLabel_->setAlignment(Qt::AlignHCenter);
  countLabel_->hide();
  backView_->setGeometry(0, 0, int(screenWidth_) + 20, int(screenHeight_));
  // The back view is 20 wider than the screen, so starting at -10 centres the indicator on the
  // screen: for a width of 400 it spans -10 to 410, with its middle at 200.
  indicator_->setGeometry(-10, 0, backView_->width(), backView_->height());
  bounds_ = QSizeF(screenWidth_, screenHeight_);
  position_ = QPointF(screenWidth_ / 2, screenHeight_ / 2);
  apply();
  layoutReference();

  new ui::PinchGestureRecognizer(backView_, [this](ui::GestureRecognizer& g) {
    handlePinch(g.state(), static_cast<ui::PinchGestureRecognizer&>(g).scale(), g.locationInView());
  });
  auto* doubleTap = new ui::TapGestureRecognizer(
      backView_, [this](ui::GestureRecognizer& g) { handleDoubleTap(g.locationInView()); }, 2);
  auto* singleTap = new ui::TapGestureRecognizer(backView_, [this](auto&) { handleSingleTap(); });
  // Without this the first tap of a double tap would already count as a single one.
  singleTap->requireGestureRecognizerToFail(doubleTap);
  pan_ = new ui::PanGestureRecognizer(backView_, [this](ui::GestureRecognizer& g) {
    handlePan(g.state(), static_cast<ui::PanGestureRecognizer&>(g).translation());
  });
  pan_->setEnabled(false);
  animation_.setDuration(kAnimationMs);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
}

// position_ is where the anchor point lies in the back view, and anchor_ is that point as a
// fraction of the picture. With bounds 400 x 800, scale 2, anchor (0.5, 0.5) and position (200,
// 400), the frame is 800 x 1600 from (-200, -400).
QRectF EventListCollectionViewCell::imageFrame() const {
  const QSizeF size = bounds_ * scale_;
  return {position_ - QPointF(anchor_.x() * size.width(), anchor_.y() * size.height()), size};
}

void EventListCollectionViewCell::apply() { imageView_->setGeometry(imageFrame().toRect()); }

// The centre is not stored, so position_ moves by the difference and the anchor stays as it is.
void EventListCollectionViewCell::setImageCenter(QPointF c) {
  position_ += c - imageCenter();
  apply();
}

// Changes anchor and position together so the frame does not move, but later scaling leaves p in
// place. In a 400 x 800 frame at the origin, p (100, 200) gives anchor (0.25, 0.25); doubling the
// scale then puts the corner at (-100, -200).
void EventListCollectionViewCell::anchorAt(QPointF p) {
  const QRectF f = imageFrame();
  anchor_ = QPointF((p.x() - f.x()) / f.width(), (p.y() - f.y()) / f.height());
  position_ = p;
}

// Does not touch scale_: callers bring it to 1 first, as the saved position belongs to the
// unzoomed picture.
void EventListCollectionViewCell::resetAnchor() {
  position_ = originalPosition_;
  anchor_ = QPointF(0.5, 0.5);
  apply();
}

void EventListCollectionViewCell::layoutReference() {
  originalCenter_ = imageCenter();
  originalSize_ = imageFrame().size();
  tmpCenter_ = originalCenter_;
  originalPosition_ = position_;
}

void EventListCollectionViewCell::resizeEvent(QResizeEvent* event) {
  ui::CollectionViewCell::resizeEvent(event);
  layoutReference();
}

void EventListCollectionViewCell::updateDeviceOrientation(qint64 orientation) {
  // Other orientation values leave the layout alone; 3 and 4 both swap the screen's sides.
  if (orientation != 1 && orientation != 3 && orientation != 4) return;
  const QSize screen = ui::Screen::size();
  const bool portrait = orientation == 1;
  screenWidth_ = portrait ? screen.width() : screen.height();
  screenHeight_ = portrait ? screen.height() : screen.width();
  backView_->setGeometry(0, 0, int(screenWidth_) + 20, int(screenHeight_));
  indicator_->setGeometry(-10, 0, backView_->width(), backView_->height());
  // The untransformed picture fills the page from its corner.
  bounds_ = QSizeF(screenWidth_, screenHeight_);
  position_ =
      QPointF(anchor_.x() * bounds_.width() * scale_, anchor_.y() * bounds_.height() * scale_);
  apply();
}

void EventListCollectionViewCell::setCountString(const QString& text) {
  countLabel_->setText(text);
  // The label needs its new width before it can be centred.
  countLabel_->adjustSize();
  countLabel_->move((backView_->width() - countLabel_->width()) / 2,
                    backView_->height() - 20 - countLabel_->height());
}

void EventListCollectionViewCell::refreshUIWithModel(const events::DeviceEventModel& model,
                                                     qint64 startIndex, QPointF startCenter) {
  // Nothing of the page the cell showed before stays: zoom, animation or download.
  animation_.stop();
  // An animation stopped midway does not report finished, so its closing step is still held and
  // would belong to the former page.
  animationDone_ = nullptr;
  loader_.cancel();
  loading_ = false;
  picture_ = QImage();
  // Must come before resetAnchor, which lays the picture out with the current scale, and before
  // the centre is measured.
  scale_ = 1.0;
  resetAnchor();
  originalCenter_ = imageCenter();
  tmpCenter_ = originalCenter_;
  tmpScale_ = 1.0;
  pan_->setEnabled(false);
  startIndex_ = startIndex;
  startCenter_ = startCenter;
  const auto url = snapshotUrl(model);
  if (!url) {
    indicator_->stopAnimating();
    imageView_->setImage({});
    return;
  }
  indicator_->startAnimating();
  imageView_->setImage(ui::Image::named(EventListCollectionViewCell1::kPlaceholder));
  // Set before the request, so an answer arriving during the call still leaves it false.
  loading_ = true;
  loader_.setImageWithURL(*url, [this](const QImage& image) {
    loading_ = false;
    indicator_->stopAnimating();
    // A failed download keeps the placeholder, yet pageShown is emitted either way.
    if (!image.isNull() && image.width() > 0 && image.height() > 0) {
      picture_ = image;
      imageView_->setImage(ui::Image(image));
    }
    emit pageShown();
  });
}

// Judges by tmpScale_, the settled scale, while the frame is still at the live one, so callers set
// tmpScale_ first.
QPointF EventListCollectionViewCell::kept(QPointF proposed) const {
  return SnapshotPageGeometry::keptOnPage(proposed, imageFrame(), originalSize_, tmpScale_,
                                          QSizeF(size()), originalCenter_);
}

void EventListCollectionViewCell::animateTo(double scale, QPointF center,
                                            std::function<void()> done) {
  animation_.stop();
  // Each call connects anew; without this, earlier targets would go on pulling at the picture.
  animation_.disconnect(this);
  const double fromScale = scale_;
  const QPointF fromCenter = imageCenter();
  animationDone_ = std::move(done);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& v) {
    const double t = v.toDouble();
    const QPointF c = fromCenter + (center - fromCenter) * t;
    // The scale is set before the centre, because setImageCenter measures the frame at the current
    // scale; the other order would drift with an anchor off the middle.
    scale_ = fromScale + (scale - fromScale) * t;
    setImageCenter(c);
  });
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    // Emptied before it is run, so a step that starts another animation does not lose the new
    // one's step.
    if (auto done = std::exchange(animationDone_, nullptr)) done();
  });
  animation_.start();
}

void EventListCollectionViewCell::handleDoubleTap(QPointF location) {
  animation_.stop();
  // Tests the settled scale, not the live one, so a double tap during the zoom animation turns it
  // back.
  if (tmpScale_ == 1.0) {
    tmpScale_ = kZoomedScale;
    pan_->setEnabled(true);
    anchorAt(location);
    const QPointF target = kept(imageCenter());
    // This is the centre that the next double tap returns to when it zooms out.
    originalCenter_ = imageCenter();
    tmpCenter_ = originalCenter_;
    animateTo(kZoomedScale, target, [this] { tmpCenter_ = imageCenter(); });
    return;
  }
  tmpScale_ = 1.0;
  pan_->setEnabled(false);
  animateTo(1.0, originalCenter_, [this] {
    resetAnchor();
    originalCenter_ = imageCenter();
    tmpCenter_ = originalCenter_;
  });
}

void EventListCollectionViewCell::handlePinch(ui::GestureRecognizer::State state, double scale,
                                              QPointF location) {
  animation_.stop();
  // The gesture's factor multiplies the scale settled before it: 1.5 on a settled 2 gives 3.
  double s = scale * tmpScale_;
  if (s > 1) {
    // Runs while the frame still has the previous step's scale, so the point under the fingers
    // holds still when the new scale is applied. At 1 or below the last anchor stays in use.
    anchorAt(location);
    originalCenter_ = imageCenter();
  }
  scale_ = s;
  apply();
  if (state != ui::GestureRecognizer::State::Ended) return;
  // The live scale is not limited during the pinch; only its end settles it, and the animation
  // below covers the difference.
  s = SnapshotPageGeometry::settledScale(s);
  tmpScale_ = s;
  pan_->setEnabled(panReceivesTouches());
  if (s == 1.0) {
    const QPointF rest = originalCenter_;
    tmpCenter_ = rest;
    animateTo(1.0, rest, [this] {
      resetAnchor();
      originalCenter_ = imageCenter();
      tmpCenter_ = originalCenter_;
    });
    return;
  }
  if (s < kZoomedScale) originalCenter_ = imageCenter();
  const QPointF target = kept(imageCenter());
  tmpCenter_ = target;
  animateTo(s, target);
}

bool EventListCollectionViewCell::panReceivesTouches() const {
  return SnapshotPageGeometry::panReceivesTouches(tmpScale_);
}

void EventListCollectionViewCell::handlePan(ui::GestureRecognizer::State state,
                                            QPointF translation) {
  if (!panReceivesTouches()) return;
  using State = ui::GestureRecognizer::State;
  if (state == State::Began) {
    animation_.stop();
    // Starts from wherever a running animation was caught, so the picture does not jump. It stays
    // fixed during the drag, and each translation is added to this same centre.
    tmpCenter_ = imageCenter();
  }
  setImageCenter(tmpCenter_ + translation);
  if (state != State::Ended) return;
  const QPointF target = kept(imageCenter());
  tmpCenter_ = target;
  animateTo(scale_, target);
}

void EventListCollectionViewCell::handleSingleTap() {
  if (delegate_) delegate_->didClickSingleTap();
}

void EventListCollectionViewCell::endRefreshUIWithEndCenter(QPointF end) {
  indicator_->stopAnimating();
  // Only the scale goes back afterwards; the position stays at the end centre until
  // refreshUIWithModel resets it.
  animateTo(SnapshotPageGeometry::closeScale(end, screenWidth_), end, [this] {
    scale_ = 1.0;
    apply();
  });
  // Runs beside the shrinking over the same time, then a second call of zero length restores the
  // look, so the cell can be shown again.
  ui::animateLook(backView_, {1, 1}, {0, 1}, kAnimationMs, [this](bool) {
    ui::animateLook(backView_, {0, 1}, {1, 1}, 0);
  });
}

}  // namespace media_library
