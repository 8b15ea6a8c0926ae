#pragma once

#include <QWidget>

namespace lock_keys {

// The lock's battery: an outline with a tip, filled to the level, and the level as text.
// Drawn on the accent strip, 20 points in and 10 down. Levels past 100 (the power byte's seven bits
// reach 127) show as 100.
class KeyBatteryView : public QWidget {
  Q_OBJECT

 public:
  // The outline's frame and tip, in units of its drawn height kHeightUnits.
  static constexpr int kHeightUnits = 30;
  static constexpr int kFrameUnits = 5;
  static constexpr int kTipUnits = 13;

  explicit KeyBatteryView(QWidget* parent = nullptr);

  void setLevel(int level);
  int level() const { return level_; }
  QString text() const;
  // The fill's full width inside an outline w wide and h high, and its inset.
  static int inset(int h) { return h * kFrameUnits / kHeightUnits; }
  static int batWidth(int w, int h) { return w - inset(h) - h * kTipUnits / kHeightUnits; }
  int fillWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int level_ = 100;  // until the lock tells
};

}  // namespace lock_keys
