#pragma once

#include <QString>
#include <memory>

namespace events {

class PhotosManagerDelegate {
 public:
  virtual ~PhotosManagerDelegate() = default;
  virtual void saveImageWithSuccess(bool /*success*/) {}
};

// Saves clips into the app's album (the photo library's stand-in, beside the live view's
// pictures); the delegate hears how it went, on the main thread.
class PhotosManager {
 public:
  static PhotosManager& shareManager();
  void setDelegate(std::weak_ptr<PhotosManagerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void saveVideo(const QString& filePath);
  QString lastSavedPath() const { return lastSaved_; }

 private:
  std::weak_ptr<PhotosManagerDelegate> delegate_;
  QString lastSaved_;
};

}  // namespace events
