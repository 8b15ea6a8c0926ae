#pragma once

#include <QObject>
#include <QString>

#include "platform/ui/image.h"

namespace ui {

// A screen's entry in the tab bar: title, image and the image shown while selected (the
// accent-tinted image when none is given).
class TabBarItem : public QObject {
  Q_OBJECT

 public:
  explicit TabBarItem(QObject* parent = nullptr) : QObject(parent) {}

  QString title() const { return title_; }
  void setTitle(const QString& title) {
    title_ = title;
    emit changed();
  }
  Image image() const { return image_; }
  void setImage(const Image& image) {
    image_ = image;
    emit changed();
  }
  Image selectedImage() const { return selectedImage_; }
  void setSelectedImage(const Image& image) {
    selectedImage_ = image;
    emit changed();
  }
  QString badgeValue() const { return badge_; }
  void setBadgeValue(const QString& badge) {
    badge_ = badge;
    emit changed();
  }

 signals:
  void changed();

 private:
  QString title_;
  Image image_;
  Image selectedImage_;
  QString badge_;
};

}  // namespace ui
