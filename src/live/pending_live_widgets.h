#pragma once
// What the live screen needs of the video area, the app's sounds, the photo album, the
// confirmation alert and the top banner, until those are built: a plain area that holds the
// picture, and operations that only log. Each goes once its real counterpart is in.

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

namespace live {

class LiveVideoView : public QWidget {
 public:
  void addSubview(QWidget* view) {
    view->setParent(this);
    view->show();
  }
  void cancleZoom() {}
  void recordInitValue() {}
  void reset() {}
  void addBrightnessViewFor(QWidget*) {}
};

void playSound(const QString& name);
void saveToPhotos(const QImage& image);
// Presents a two-button confirmation on `presenter`.
void confirm(QWidget* presenter, const QString& title, const QString& cancel, const QString& ok,
             std::function<void()> action);
void showBanner(const QString& title, const QString& detail, std::function<void()> click);
void hideBanner(bool animated);

}  // namespace live
