#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <memory>

#include "platform/ui/scroll_view.h"

namespace media {
class EAGLView;
}
namespace ui {
class GestureRecognizer;
class Label;
class PanGestureRecognizer;
}  // namespace ui

namespace live {

// The live screen's video area: the picture view inside a scroll view that zooms it from 1x to
// 10x (pinch, or a double tap to 10x at the tap and back), shows the factor in a small label
// while zoomed, keeps the picture centred while it is smaller than the area, and at 1x turns
// vertical one-finger pans into brightness (left half) or volume (right half) steps.
class LiveVideoView : public ui::ScrollView {
  Q_OBJECT

 public:
  // What the pans change: the system volume, the screen brightness and its overlay.
  class Faders {
   public:
    virtual ~Faders() = default;
    virtual float getVolume() = 0;
    virtual void setSysVolumWith(float volume) = 0;
    virtual float screenBrightness() = 0;
    virtual void setScreenBrightness(float brightness) = 0;
    // The one brightness overlay, and the level (0 to 16) it shows.
    virtual QWidget* brightnessView() = 0;
    virtual void setBrightness(int64_t level) = 0;
  };

  explicit LiveVideoView(QWidget* parent = nullptr);
  ~LiveVideoView() override;

  // The first picture view to enter a shown window whose surface is not OpenGL has Qt make the
  // window anew, black until its first frame: up to a second before the live view's loading
  // state shows. A hidden, empty picture view put into the window before it first shows has it
  // made with OpenGL from the start. Where the display has no OpenGL it does nothing.
  static void prepareWindow(QWidget* window);

  // The system's volume, screen brightness and overlay unless replaced.
  void setFaders(std::shared_ptr<Faders> faders);

  // Adds a view over the area; the picture view becomes the zoomed picture (with the factor
  // label above it).
  void addSubview(QWidget* view);
  void cancleZoom();
  void recordInitValue();
  void reset();
  void addBrightnessViewFor(QWidget* view);

  // Scroll-view delegate.
  void scrollViewDidScroll();
  QWidget* viewForZoomingInScrollView();
  void scrollViewDidZoom();
  void scrollViewWillBeginZooming();
  void scrollViewDidEndZooming(qreal scale);

  void clickDoubleTap(ui::GestureRecognizer& recognizer);
  // `point` in the picture view's own coordinates.
  void scalePlayViewWithPoint(QPointF point);
  void clickBrightnessPan(ui::GestureRecognizer& recognizer);
  void refeshVolume(float y);
  void refreshBrightness(float y);
  void showBrightness();
  void hiddenBrightness();
  void updateScaleLabelConstraints();

  // The rectangle a double tap at rest zooms to: `point` (picture coordinates) in the middle of
  // a rectangle 1 / maxScale of the view.
  static QRectF doubleTapZoomRect(QPointF point, QSizeF viewSize, qreal maxScale);

  media::EAGLView* playEaglView() const;
  ui::Label* scaleLabel();
  ui::PanGestureRecognizer* faderPanGesture() const { return faderPanGesture_; }
  double tmpBrightnessViewY() const { return tmpBrightnessViewY_; }
  bool isVerticalPan() const { return isVerticalPan_; }
  float volume() const { return volume_; }
  float brightness() const { return brightness_; }
  // The brightness overlay's alpha as this view last set it.
  qreal brightnessAlpha() const { return brightnessAlpha_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupUI();
  void addGesture();
  void addPanGesture();
  QRect pictureFrame(QRect f) const;
  void fadeBrightnessIn();
  int64_t brightnessLevel();

  QPointer<media::EAGLView> playEaglView_;
  ui::Label* scaleLabel_ = nullptr;
  ui::PanGestureRecognizer* faderPanGesture_ = nullptr;
  double tmpBrightnessViewY_ = 0;
  bool isVerticalPan_ = false;
  float volume_ = 0;
  float brightness_ = 0;
  qreal brightnessAlpha_ = 0;
  std::shared_ptr<Faders> faders_;
};

}  // namespace live
