#pragma once

#include <QImage>
#include <QString>

namespace live {

// The photo library's saver: pictures go, as PNG files, into the app's album, a folder of the
// user's Pictures. A picture that cannot be written there is reported to the user with the
// no-access alert; the caller gets no result.
class PhotosManager {
 public:
  static PhotosManager& shareManager();

  void saveImage(const QImage& image);
  // The album folder (made on the first save).
  static QString albumPath();
  // Where the last picture was saved, empty before.
  QString lastSavedPath() const { return lastSaved_; }

 private:
  PhotosManager() = default;
  void showDenied();

  QString lastSaved_;
};

}  // namespace live
