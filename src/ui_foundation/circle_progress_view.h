#pragma once

#include <QColor>

#include "platform/ui/button.h"
#include "platform/ui/label.h"

// A progress value from 0 to 1 drawn as a ring filling clockwise from the right over a full
// background ring, with the percentage in the middle. It is a button: owners attach taps.
// The rings and label are laid out once from the frame given at creation.
class CircleProgressView : public ui::Button {
  Q_OBJECT

 public:
  explicit CircleProgressView(const QRect& frame, QWidget* parent = nullptr);

  double progress() const { return progress_; }
  // The label shows the value as given ("%.f%%"); the ring draws it clamped to 0…1.
  void setProgress(double progress);
  // Invalid until set.
  QColor progressColor() const { return progressColor_; }
  void setProgressColor(const QColor& color);
  QColor progressBackColor() const { return progressBackColor_; }
  void setProgressBackColor(const QColor& color);
  // 0 until set; the rings start 5 wide.
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  bool hideProgressLabel() const { return hideProgressLabel_; }
  void setHideProgressLabel(bool hide);
  ui::Label* progressLabel() const { return progressLabel_; }
  // The fraction of the circle the progress ring covers.
  double strokeEnd() const { return strokeEnd_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void myInit();

  double width_ = 0;
  double height_ = 0;
  double progress_ = 0;
  QColor progressColor_;
  QColor progressBackColor_;
  double lineWidth_ = 0;
  bool hideProgressLabel_ = false;
  QColor drawnProgressColor_{0, 0, 255};
  QColor drawnBackColor_{0, 255, 0};
  double drawnLineWidth_ = 5;
  double strokeEnd_ = 0;
  ui::Label* progressLabel_ = nullptr;
};
