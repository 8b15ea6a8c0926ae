#pragma once

#include "platform/ui/scroll_view.h"

namespace ui {
class ImageView;
}

namespace media_library {

// A page's picture that zooms between 1 and 3 times; while smaller than the page in a direction
// it stays centred there, on whole points.
class ImageZoomScrollView : public ui::ScrollView {
  Q_OBJECT

 public:
  explicit ImageZoomScrollView(QWidget* parent = nullptr);

  ui::ImageView* imageView() const { return imageView_; }
  // Back to 1 when zoomed; otherwise to 3 around `point` (in the picture's own coordinates).
  // Nothing while the view takes no touches (a placeholder is not zoomed).
  void doubleClickWithPoint(QPointF point, bool animated);
  void regainZoomScaleWitnAnimated(bool animated);
  // The picture set to `from` at once, then moved to `to` in 0.3 s.
  void updateImageViewFromFrame(const QRect& from, const QRect& to);

 private:
  ui::ImageView* imageView_;
};

}  // namespace media_library
