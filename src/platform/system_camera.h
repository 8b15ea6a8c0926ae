#pragma once

#include <QString>

#include "platform/camera.h"

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace platform {

// This machine's default video input through Qt Multimedia, its V4L2 device node probed for
// what Qt only reports as a camera error.
class SystemCamera : public Camera {
  Q_OBJECT
 public:
  SystemCamera();
  ~SystemCamera() override;

  Access access() override;
  void start() override;
  void stop() override;

  // Opens the node and asks for its capture buffers without taking any: a node that is not
  // there is no camera, one that cannot be opened is denied, one whose buffers another process
  // holds is busy.
  static Access videoNodeAccess(const QString& node);

 private:
  QCamera* camera_ = nullptr;
  QMediaCaptureSession* session_ = nullptr;
  QVideoSink* sink_ = nullptr;
  QString node_;
};

}  // namespace platform
