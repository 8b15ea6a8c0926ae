#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/serial_queue.h"

namespace ui {
class AlertController;
}

namespace platform {

class PhotosManagerDelegate {
 public:
  virtual ~PhotosManagerDelegate() = default;
  virtual void saveImageWithSuccess(bool /*success*/) {}
};

// The photo library's saver: pictures go, as PNG files, into the app's album (a folder of the
// user's Pictures named after the app, made when missing), clips into the user's Videos. Access
// is the user's to give, asked by an in-app prompt and kept in the user defaults: once allowed,
// for good; refused, again at the next save.
//
// Every save carries its own picture or clip and is written, in the order asked, on one serial
// queue: atomically (no half file under the final name) and under a name no earlier file has.
// The delegate hears, on the main thread, true only once the file is written.
class PhotosManager {
 public:
  // Access states, as the photo library gives them.
  enum Access { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };
  static constexpr const char* kAccessKey = "photoLibraryAccess";
  // Why a file could not be written.
  enum class WriteFault { DiskFull, WriteFailed };

  static PhotosManager& shareManager();

  void setDelegate(std::weak_ptr<PhotosManagerDelegate> delegate);
  // The picture goes into the album; with access undecided, the prompt asks first. notWritten
  // (when given) hears on the main thread why the file could not be written.
  void saveImage(const QImage& image, std::function<void(WriteFault)> notWritten = {});
  // The clip at `filePath` is copied into the Videos folder; no access is asked for.
  void saveVideo(const QString& filePath);

  static Access access();
  static QString albumPath();
  static QString videosPath();
  // The last file written (tests); empty before.
  QString lastSavedPath() const;
  // Waits until every save asked so far is written (tests, teardown).
  void drain() {
    queue_.sync([] {});
  }

 private:
  PhotosManager() = default;
  void write(const QImage& image, std::function<void(WriteFault)> notWritten);
  void askForAccess(std::function<void(bool granted)> answer);
  void report(bool success);

  mutable std::mutex mutex_;  // delegate_, lastSaved_
  std::weak_ptr<PhotosManagerDelegate> delegate_;
  QString lastSaved_;
  // Main thread: the prompt up, if any. One dismissed without an answer (its window
  // closed) is asked again by the next save.
  std::weak_ptr<ui::AlertController> prompt_;
  std::vector<std::function<void(bool)>> waiting_;  // main thread: saves behind the prompt
  platform::SerialQueue queue_{"photos"};
};

}  // namespace platform
