#pragma once
// Stand-ins for the live screen's widgets until they land.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <span>

#include "devices/device_model.h"
#include "platform/ui/button.h"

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
