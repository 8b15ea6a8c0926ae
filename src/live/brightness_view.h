#pragma once

#include <QWidget>
#include <cstdint>

namespace ui {
class ImageView;
class Label;
class View;
}  // namespace ui

namespace live {

// The one brightness overlay of the process: a rounded grey square with a title, a sun and a
// level bar of 16 segments, shown while the user pans the screen's brightness.
class BrightnessView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSide = 155;
  static constexpr int kSegments = 16;

  // The shared overlay, made on the first call. A parent that takes it along when it goes
  // leaves the next call a new one.
  static BrightnessView* instance();

  // Lights the first n of the 16 segments (n from 0 to 16; other values are clamped).
  void setBrightness(int64_t n);
  int64_t brightness() const { return brightness_; }

  ui::ImageView* brightnessImageView() const { return brightnessImageView_; }
  ui::Label* brightnessLabel() const { return brightnessLabel_; }
  ui::View* backView() const { return backView_; }
  // The dark cover over the unlit part of the level bar.
  ui::View* progressView2() const { return progressView2_; }
  // The cover's frame in points, before it is snapped to whole pixels.
  QRectF progressFrame() const { return progressFrame_; }

 private:
  BrightnessView();
  void setupUI();

  ui::ImageView* brightnessImageView_ = nullptr;
  ui::Label* brightnessLabel_ = nullptr;
  ui::View* backView_ = nullptr;
  ui::View* progressView2_ = nullptr;
  QRectF progressFrame_;
  int64_t brightness_ = 0;
};

}  // namespace live
