#pragma once

#include <QWidget>

namespace settings {

// The update's progress: a white track, a green fill and a green border, rounded at the ends.
class FirmwareProgressView : public QWidget {
  Q_OBJECT

 public:
  explicit FirmwareProgressView(QWidget* parent = nullptr) : QWidget(parent) {}
  float progress() const { return progress_; }
  // Clamped to 0–1.
  void setProgress(float progress);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float progress_ = 0;
};

}  // namespace settings
