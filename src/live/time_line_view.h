#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <vector>

#include "devices/video_model.h"
#include "platform/ui/view.h"
#include "platform/weak_delegate.h"

class QPainter;

namespace ui {
class GestureRecognizer;
class Label;
}  // namespace ui

namespace live {

class TimeLineViewDelegate {
 public:
  virtual ~TimeLineViewDelegate() = default;
  // A drag of the time line ended on this second of the day.
  virtual void didStopDragViewWithSelectedTime(int /*selectedTime*/) {}
};

// The 24-hour axis of one local day. The selected second sits under a fixed cursor in the
// middle; a drag moves the day under it, a pinch (or Ctrl + wheel) scales around it. The day's
// recordings are drawn as bands, with marks and hour-and-minute labels whose density follows
// the scale; by keys, the arrows drag and + and - pinch. Times are seconds since the day's
// start, 0 … 86400; the axis is anchored at noon.
class TimeLineView : public ui::View {
  Q_OBJECT

 public:
  // One tick pair of the axis, where it is drawn.
  struct Mark {
    double x = 0;
    int time = 0;       // second of the day
    double length = 0;  // points, from each edge
    QString label;      // "HH:mm", empty when the mark carries none
  };
  // One recorded stretch, left edge and width in points.
  struct Stretch {
    double x = 0;
    double width = 0;
  };

  static constexpr double kReferTime = 43200;  // noon, the anchor of the axis
  static constexpr double kTimeLabelH = 16;
  static constexpr double kTimeLabelW = 60;

  // `screenWidth` is the width the scales are made for (the key window's when not given).
  explicit TimeLineView(QWidget* parent = nullptr, double screenWidth = 0);
  ~TimeLineView() override;

  // Both may be called from any thread; their work runs later on the main thread.
  // Replaces the list and centres on its first entry's start (noon for an empty list).
  void drawVideoTimeWithDataSource(std::vector<devices::VideoModel> list);
  // Centres on a second; the same second as the last one applied changes nothing.
  void drawVideoTimeWithTime(int time);

  int selectedTime() const { return static_cast<int>(secTime_); }
  void setDelegate(std::weak_ptr<TimeLineViewDelegate> delegate) { delegate_.set(delegate); }
  ui::Label* timeLabel() const { return timeLabel_; }
  const std::vector<devices::VideoModel>& dataSource() const { return dataSource_; }

  // The scale, points per second, and its limits.
  double secTimeScale() const { return secTimeScale_; }
  double minSecTimeScale() const { return minSecTimeScale_; }
  double maxSecTimeScale() const { return maxSecTimeScale_; }
  double secTimeScale1() const { return secTimeScale1_; }
  double secTimeScale2() const { return secTimeScale2_; }
  double secTimeScale3() const { return secTimeScale3_; }
  double secTime() const { return secTime_; }
  double offetX() const { return offetX_; }

  // The mark step of the current scale, seconds, and the distance between marks, points.
  int markStep() const;
  double drawXScale() const;
  // What a view `w` points wide draws at the current state.
  std::vector<Mark> marks(double w) const;
  std::vector<Stretch> stretches(double w) const;
  // Sets the scale as a pinch does, clamped to its limits; the selected second stays.
  void setScale(double secTimeScale);

  // "HH:mm:ss" of a second of the day (86400 reads 24:00:00).
  static QString timeText(double time);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A drag that starts on the time line is the time line's alone, not the panel's under it.
  // Left and Right move the selected second a mark step and seek when let go; + and - scale.
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  static inline const QColor kGrey = QColor::fromRgbF(0.5, 0.5, 0.5);
  static inline const QColor kLightGrey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3, 0.5);
  static inline const QColor kStretch = QColor::fromRgbF(1.0, 128.0 / 255, 100.0 / 255, 0.8);

  void updatePan(ui::GestureRecognizer& gesture);
  void updatePinch(ui::GestureRecognizer& gesture);
  // Tells the delegate the selected second, as a drag's end does.
  void stopped();
  // The scale a pinch or a key left, in the log.
  void logScale() const;
  void centreOn(double time);
  void drawVideoTimeWithRect(QPainter& p, const QRectF& rect) const;
  void drawScaleAndTimeLabelWithRect(QPainter& p, const QRectF& rect) const;
  void drawAxisWithRect(QPainter& p, const QRectF& rect) const;
  double xOf(double time, double w) const;

  const double screenWidth_;
  const double xScale0_;      // 7200 s with the whole day on the screen
  const double referXScale_;  // r: the margin beyond each edge still drawn
  const double minSecTimeScale_;
  const double secTimeScale1_;
  const double secTimeScale2_;
  const double secTimeScale3_;
  const double maxSecTimeScale_;
  double xScale_;  // points of 7200 s
  double tmpXScale_ = 0;
  double secTimeScale_;
  double referOffetX_ = 0;
  double offetX_ = 0;
  double leftOffetX_ = 0;
  double rightOffetX_ = 0;
  double secTime_ = kReferTime;
  int tmpDrawTime_ = 0;
  bool arrowDown_ = false;  // an arrow moved the day and is not let go yet
  platform::WeakDelegate<TimeLineViewDelegate> delegate_;
  ui::Label* timeLabel_;
  std::vector<devices::VideoModel> dataSource_;
};

}  // namespace live
