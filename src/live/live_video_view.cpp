/*
 * Shows the picture in a zoomable scroll view and turns vertical drags into volume or brightness
 * changes. Zoom signals recentre the picture, update the factor label and switch the fader drag
 * off until the scale is back at exactly 1. A zoom also clears the picture's allowSetScreen flag,
 * which cancleZoom() sets again. Volume, screen brightness and the brightness overlay are reached
 * through faders_, which may be null; brightnessAlpha_ records whether the overlay counts as
 * shown.
 */
#include "live/live_video_view.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <cmath>

#include "live/system_faders.h"
#include "media/view/eagl_view.h"
#include "platform/main_queue.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/style.h"
#include "platform/ui/window.h"

namespace live {
namespace {

constexpr qreal kMaxZoom = 10.0;
constexpr int kFadeMs = 250;
constexpr int kOverlaySide = 155;
// Change per drag event, whatever distance the finger covered.
constexpr float kStep = 0.03f;
constexpr float kLeast = 0.3f;

// Keeps the brightness overlay centred in the view it was added to.
class CentrePin : public QObject {
 public:
  // The pinned widget owns the pin, so the two go together, and Qt drops the event filter when the
  // pin is destroyed.
  CentrePin(QWidget* host, QWidget* pinned) : QObject(pinned), pinned_(pinned) {
    host->installEventFilter(this);
    centre(host);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) centre(static_cast<QWidget*>(watched));
    // The event is only observed; returning true would keep the host from handling its own resize.
    return false;
  }

 private:
  void centre(QWidget* host) {
    // A host of 375 by 211 puts the overlay at (110, 28).
    pinned_->setGeometry((host->width() - kOverlaySide) / 2, (host->height() - kOverlaySide) / 2,
                         kOverlaySide, kOverlaySide);
  }
  QWidget* pinned_;
};

// The factor label: its text on a rounded, translucent black pill.
class ScaleLabel : public ui::Label {
 public:
  using ui::Label::Label;
  void setCornerRadius(qreal radius) {
    radius_ = radius;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The inner scope ends this painter before the base class paints the text, since a widget
      // can take only one active painter at a time.
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      QColor back(Qt::black);
      back.setAlphaF(0.4);
      painter.setBrush(back);
      painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    ui::Label::paintEvent(event);
  }

 private:
  qreal radius_ = 0;
};

}  // namespace

void LiveVideoView::prepareWindow(QWidget* window) {
  auto* primer = new media::EAGLView(window, media::EAGLView::Pipeline::FixedFunction);
  primer->setGeometry(0, 0, 0, 0);
  primer->hide();
}

LiveVideoView::LiveVideoView(QWidget* parent)
    : ui::ScrollView(parent), faders_(std::make_shared<SystemFaders>()) {
  setupUI();
  addGesture();
  addPanGesture();
}

LiveVideoView::~LiveVideoView() = default;

media::EAGLView* LiveVideoView::playEaglView() const { return playEaglView_; }

void LiveVideoView::setFaders(std::shared_ptr<Faders> faders) { faders_ = std::move(faders); }

void LiveVideoView::setupUI() {
  // The viewport covers the scroll view's inside with its own background, so both are made black.
  for (QWidget* w : {static_cast<QWidget*>(this), viewport()}) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, Qt::black);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
  }
  setMinimumZoomScale(1.0);
  setMaximumZoomScale(kMaxZoom);
  setBounces(false);
  connect(this, &ScrollView::didScroll, this, &LiveVideoView::scrollViewDidScroll);
  connect(this, &ScrollView::didZoom, this, &LiveVideoView::scrollViewDidZoom);
  connect(this, &ScrollView::willBeginZooming, this, &LiveVideoView::scrollViewWillBeginZooming);
  connect(this, &ScrollView::didEndZooming, this, &LiveVideoView::scrollViewDidEndZooming);
}

void LiveVideoView::addGesture() {
  new ui::TapGestureRecognizer(
      viewport(), [this](ui::GestureRecognizer& g) { clickDoubleTap(g); }, 2);
}

void LiveVideoView::addPanGesture() {
  faderPanGesture_ = new ui::PanGestureRecognizer(
      viewport(), [this](ui::GestureRecognizer& g) { clickBrightnessPan(g); });
}

// Created on first use without a parent; addSubview() gives it one and uses the missing parent as
// the sign that the label still has to be set up.
ui::Label* LiveVideoView::scaleLabel() {
  if (!scaleLabel_) {
    scaleLabel_ = new ScaleLabel(QStringLiteral("1.0x"));
    scaleLabel_->setTextColor(Qt::white);
    scaleLabel_->setAlignment(Qt::AlignHCenter);
    scaleLabel_->setFont(ui::Style::systemFont(14));
  }
  return scaleLabel_;
}

void LiveVideoView::addSubview(QWidget* view) {
  if (auto* picture = qobject_cast<media::EAGLView*>(view)) {
    playEaglView_ = picture;
    // The picture keeps the frame it was given: that is its size at 1x.
    const QRect frame = picture->geometry();
    setZoomView(picture);
    // The frame is put back in case setZoomView() changed it.
    picture->setGeometry(frame);
    if (!scaleLabel()->parentWidget()) {
      // The label is no EAGLView, so this nested call takes the branch at the end, which also
      // shows it; hence the hide() below.
      addSubview(scaleLabel_);
      scaleLabel_->resize(50, 20);
      static_cast<ScaleLabel*>(scaleLabel_)->setCornerRadius(10);  // half its height
      updateScaleLabelConstraints();
      scaleLabel_->hide();
    }
    return;
  }
  // Other views lie over the visible area, above the picture.
  view->setParent(this);
  view->show();
  view->raise();
}

void LiveVideoView::updateScaleLabelConstraints() {
  // 20 points from the visible top-left corner, wherever the content has scrolled to.
  if (scaleLabel_) scaleLabel_->move(20, 20);
}

void LiveVideoView::scrollViewDidScroll() { updateScaleLabelConstraints(); }

QWidget* LiveVideoView::viewForZoomingInScrollView() {
  updateScaleLabelConstraints();
  return playEaglView_;
}

// Centres the picture along an axis where it is smaller than the viewport and pins it to 0 where
// it is not. A 375 by 211 picture in a 375 by 300 viewport lands at y 44, from 44.5 rounded down.
QRect LiveVideoView::pictureFrame(QRect f) const {
  int x = 0;
  int y = 0;
  const int w = viewport()->width();
  const int h = viewport()->height();
  if (f.width() < w) x = static_cast<int>(std::floor(static_cast<float>((w - f.width()) / 2.0)));
  if (f.height() < h) y = static_cast<int>(std::floor(static_cast<float>((h - f.height()) / 2.0)));
  return {x, y, f.width(), f.height()};
}

static QString factorText(qreal scale) {
  // Rounded up to a tenth; a hair of arithmetic noise above a tenth does not count.
  return QString::asprintf("%.1fx", std::ceil(scale * 10 - 1e-6) / 10);
}

void LiveVideoView::scrollViewWillBeginZooming() {
  // The picture keeps its drawing size from the first step of the zoom on.
  if (playEaglView_) playEaglView_->setAllowSetScreen(false);
  scaleLabel()->show();
  scaleLabel_->raise();
  // Off while the picture is enlarged, so a drag over it does not also change volume or
  // brightness.
  faderPanGesture_->setEnabled(false);
}

void LiveVideoView::scrollViewDidZoom() {
  if (!playEaglView_) return;
  const QRect frame = pictureFrame(playEaglView_->geometry());
  playEaglView_->setAllowSetScreen(false);
  playEaglView_->setGeometry(frame);
  scaleLabel()->setText(factorText(zoomScale()));
}

void LiveVideoView::scrollViewDidEndZooming(qreal) {
  if (playEaglView_) {
    const QRect frame = pictureFrame(playEaglView_->geometry());
    playEaglView_->setAllowSetScreen(false);
    ui::animateFrame(playEaglView_, frame, kFadeMs);
  }
  scaleLabel()->setText(factorText(zoomScale()));
  // The minimum scale is exactly 1.0, so a picture zoomed fully out passes this test: the label
  // goes and the fader drag works again. The picture's allowSetScreen flag stays false even then.
  const bool rest = zoomScale() == 1.0;
  scaleLabel_->setVisible(!rest);
  faderPanGesture_->setEnabled(rest);
}

// Returns to 1x without animation. The early exit also looks at allowSetScreen, because a zoom
// that ended at 1x looks at rest but has left that flag cleared.
void LiveVideoView::cancleZoom() {
  const bool labelHidden = !scaleLabel_ || scaleLabel_->isHidden();
  const bool drawsFromFrame = !playEaglView_ || playEaglView_->allowSetScreen();
  if (labelHidden && drawsFromFrame && zoomScale() == 1.0) return;  // at rest
  scaleLabel()->hide();
  setZoomScale(1.0, false);
  if (playEaglView_) {
    // Set after the scale is reset, since scrollViewDidZoom() clears the flag, and before the
    // layout pass, so that the picture takes its drawing size from its frame again.
    playEaglView_->setAllowSetScreen(true);
    playEaglView_->layoutSubviews();
  }
  faderPanGesture_->setEnabled(true);
}

void LiveVideoView::clickDoubleTap(ui::GestureRecognizer& recognizer) {
  if (!playEaglView_) return;
  // The tap is in the visible area's coordinates: into the picture's, and nothing else.
  scalePlayViewWithPoint(playEaglView_->mapFrom(viewport(), recognizer.locationInView()));
}

// The area that fills the view at the highest scale, centred on the tap. For a 375 by 211 view at
// 10x it is 37.5 by 21.1; a tap at (100, 50) puts its corner at (81.25, 39.45). Near an edge it
// may reach outside the picture.
QRectF LiveVideoView::doubleTapZoomRect(QPointF point, QSizeF viewSize, qreal maxScale) {
  const qreal w = viewSize.width() / maxScale;
  const qreal h = viewSize.height() / maxScale;
  return {point.x() - w / 2, point.y() - h / 2, w, h};
}

// A double tap toggles: any enlargement goes back to the minimum, and from there it jumps to the
// maximum around the tapped point.
void LiveVideoView::scalePlayViewWithPoint(QPointF point) {
  if (zoomScale() > minimumZoomScale()) {
    setZoomScale(minimumZoomScale(), true);
    return;
  }
  zoomToRect(doubleTapZoomRect(point, size(), maximumZoomScale()), true);
}

// The right half of the window's width controls the volume, the left half the brightness. The half
// is judged anew on each event, whereas the direction is settled once, when the drag begins.
void LiveVideoView::clickBrightnessPan(ui::GestureRecognizer& recognizer) {
  auto& pan = static_cast<ui::PanGestureRecognizer&>(recognizer);
  const double ty = pan.translation().y();
  const QPointF loc = pan.locationInView();
  const ui::Window* key = ui::Window::keyWindow();
  const int screenWidth = key ? key->width() : window()->width();
  const bool right = loc.x() > screenWidth / 2.0;
  QWidget* overlay = faders_ ? faders_->brightnessView() : nullptr;
  if (right && overlay) {
    // A running fade is ended first, so that it cannot overwrite the hidden state set on the next
    // lines.
    ui::finishAnimations(overlay);
    brightnessAlpha_ = 0;
    overlay->hide();
  }
  switch (pan.state()) {
    case ui::GestureRecognizer::State::Began: {
      const QPointF v = pan.velocity();
      // The larger velocity component decides; an exact diagonal counts as horizontal, and later
      // movement in that drag is ignored.
      isVerticalPan_ = std::abs(v.y()) > std::abs(v.x());
      if (!isVerticalPan_) return;
      tmpBrightnessViewY_ = ty;
      if (!right) showBrightness();
      return;
    }
    case ui::GestureRecognizer::State::Ended:
      if (!right) hiddenBrightness();
      return;
    default:
      if (!isVerticalPan_) return;
      if (right) {
        refeshVolume(static_cast<float>(ty));
      } else {
        refreshBrightness(static_cast<float>(ty));
      }
      // Kept for the next event, which compares its translation with this one to tell down from
      // up.
      tmpBrightnessViewY_ = ty;
  }
}

void LiveVideoView::refeshVolume(float y) {
  if (!faders_) return;
  float v = faders_->getVolume();
  // The translation grows downwards, so a larger value means the finger moved down and the volume
  // drops. From 0.31 a step would give 0.28, which is raised to the floor of 0.3.
  if (tmpBrightnessViewY_ < y) {
    v -= kStep;
    if (v < kLeast) v = kLeast;
  } else {
    v += kStep;
    if (v > 1.0f) v = 1.0f;
  }
  faders_->setSysVolumWith(v);
}

// Maps brightness 0 to 1 onto levels 0 to 16, fractions cut off: 0.5 gives 8 and 0.53 still gives
// 8. faders_ is not checked here, so callers must have done it.
int64_t LiveVideoView::brightnessLevel() {
  return static_cast<int64_t>(faders_->screenBrightness() * 100 / 6.25);
}

void LiveVideoView::fadeBrightnessIn() {
  QWidget* overlay = faders_->brightnessView();
  if (!overlay) return;
  overlay->show();
  overlay->raise();
  // Marked as shown when the fade starts, not when it ends, so drag events during the fade do not
  // start it again.
  brightnessAlpha_ = 1;
  ui::animateLook(overlay, {0, 1}, {1, 1}, kFadeMs);
}

void LiveVideoView::refreshBrightness(float y) {
  if (!faders_) return;
  // Hidden, as far as this view is concerned: faded out or never shown (the view itself is
  // hidden while it fades in, too).
  if (brightnessAlpha_ == 0) fadeBrightnessIn();
  const float b = faders_->screenBrightness();
  if (tmpBrightnessViewY_ < y) {
    if (b > kLeast) faders_->setScreenBrightness(b - kStep);
  } else if (b < 1.0f) {
    faders_->setScreenBrightness(b + kStep);
  }
  // Read back after the change, so the overlay gets the level now in force.
  faders_->setBrightness(brightnessLevel());
}

void LiveVideoView::showBrightness() {
  if (!faders_) return;
  faders_->setBrightness(brightnessLevel());
  // Already shown or fading in: the new level is enough.
  if (brightnessAlpha_ == 1.0) return;
  fadeBrightnessIn();
}

// Waits 250 ms and then fades for another 250 ms. The overlay lives in another widget's tree and
// may go before this view or after it, so both are held by QPointer and checked again at each
// stage.
void LiveVideoView::hiddenBrightness() {
  if (!faders_) return;
  QPointer<QWidget> overlay = faders_->brightnessView();
  QPointer<LiveVideoView> self(this);
  platform::MainQueue::after(kFadeMs, [self, overlay] {
    if (!self || !overlay) return;
    // The opacity is read when the wait is over, so a fade starts from 0 if a drag on the right
    // has hidden the overlay meanwhile.
    ui::animateLook(overlay, {self->brightnessAlpha_, 1}, {0, 1}, kFadeMs, [self, overlay](bool) {
      if (self) self->brightnessAlpha_ = 0;
      if (overlay) overlay->hide();
    });
  });
}

void LiveVideoView::recordInitValue() {
  if (!faders_) return;
  volume_ = faders_->getVolume();
  brightness_ = faders_->screenBrightness();
}

// Puts back the brightness kept by recordInitValue(), which therefore has to run first.
void LiveVideoView::reset() {
  if (faders_) faders_->setScreenBrightness(brightness_);
}

void LiveVideoView::addBrightnessViewFor(QWidget* view) {
  QWidget* overlay = faders_ ? faders_->brightnessView() : nullptr;
  if (!overlay || !view) return;
  overlay->hide();
  // Goes with the hide() above: a 0 here makes the next brightness drag fade the overlay in.
  brightnessAlpha_ = 0;
  overlay->setParent(view);
  new CentrePin(view, overlay);
}

void LiveVideoView::resizeEvent(QResizeEvent* event) {
  ui::ScrollView::resizeEvent(event);
  updateScaleLabelConstraints();
}

}  // namespace live
