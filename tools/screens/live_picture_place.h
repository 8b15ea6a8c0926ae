#pragma once

#include <QPainter>
#include <QString>
#include <QWidget>

namespace screens {

// The live screen's parts drawn without a stream: where the top bar and the picture sit.
constexpr int kLiveTopBarHeight = 30;
constexpr int kLivePictureHeight = 211;  // 375 wide at 16:9

// Lays the top bar and the picture's place out across `width`; returns where the picture ends.
inline int layOutTopBarAndPicture(QWidget* top, QWidget* picture, int width) {
  top->setGeometry(0, 0, width, kLiveTopBarHeight);
  picture->setGeometry(0, kLiveTopBarHeight, width, kLivePictureHeight);
  return kLiveTopBarHeight + kLivePictureHeight;
}

// Where the picture would be: a dark area naming what it stands for.
class PicturePlace : public QWidget {
 public:
  PicturePlace(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 34, 40));
    p.setPen(QColor(90, 96, 104));
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

}  // namespace screens
