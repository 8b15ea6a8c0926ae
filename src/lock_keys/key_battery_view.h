#pragma once

#include <QWidget>

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace lock_keys {

// The lock's battery on the key list's header: the white outline picture at the right, a white
// fill inside it to the level, and the level as text left of it. Levels past 100 (the power
// byte's seven bits reach 127) show as 100, so the fill stays inside the outline.
class KeyBatteryView : public QWidget {
  Q_OBJECT

 public:
  // The outline picture's frame and tip, in units of its own height.
  static constexpr qreal kFrameUnits = 5;
  static constexpr qreal kTipUnits = 13;

  explicit KeyBatteryView(QWidget* parent = nullptr);

  void setLevel(int level);
  int level() const { return level_; }
  QString text() const;
  // The fill's inset and full width inside an outline w wide and h high, drawn from a picture
  // `pictureHeight` high.
  static qreal inset(qreal h, qreal pictureHeight) { return h * kFrameUnits / pictureHeight; }
  static qreal batWidth(qreal w, qreal h, qreal pictureHeight) {
    return w - inset(h, pictureHeight) - h * kTipUnits / pictureHeight;
  }
  // The fill's width at the level.
  qreal fillWidth() const;

  ui::ImageView* batImageView() const { return batImageView_; }
  QWidget* batBackView() const { return batBackView_; }
  ui::Label* batLabel() const { return batLabel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  qreal pictureHeight() const;
  void layoutFill();

  ui::ImageView* batImageView_;
  QWidget* batBackView_;
  ui::Label* batLabel_;
  int level_ = 100;  // until the lock tells
};

}  // namespace lock_keys
