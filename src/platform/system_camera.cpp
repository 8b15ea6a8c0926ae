/*
 * Streams frames from the default video input and turns camera trouble into an Access value.
 * access() remembers the device node and probes it; start() builds the capture objects, and its
 * error handler probes the remembered node again to find the cause. stop() takes everything down
 * and is also run by that handler and the destructor.
 */
#include "platform/system_camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QCamera>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#include <cerrno>
#include <cstring>

#include "platform/dlog.h"

namespace platform {

SystemCamera::SystemCamera() = default;

SystemCamera::~SystemCamera() { stop(); }

Camera::Access SystemCamera::videoNodeAccess(const QString& node) {
  const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since later calls such as the logging may change errno.
    const int error = errno;
    DLOG("camera %s: %s", qPrintable(node), std::strerror(error));
    if (error == EBUSY) return Access::Busy;
    return error == ENOENT || error == ENODEV || error == ENXIO ? Access::None : Access::Denied;
  }
  v4l2_requestbuffers request{};
  // A count of zero allocates nothing, yet the driver still answers EBUSY when another open handle
  // owns the buffers.
  request.count = 0;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  const int result = ::ioctl(fd, VIDIOC_REQBUFS, &request);
  // Read before close(), which may set errno itself.
  const int error = errno;
  ::close(fd);
  if (result < 0 && error == EBUSY) {
    DLOG("camera %s: streaming to another program", qPrintable(node));
    return Access::Busy;
  }
  // Other ioctl failures also end here: the node could be opened, and only EBUSY shows that
  // someone else is streaming.
  return Access::Authorized;
}

Camera::Access SystemCamera::access() {
  const QCameraDevice device = QMediaDevices::defaultVideoInput();
  if (device.isNull()) {
    DLOG("no camera");
    return Access::None;
  }
  // Kept for start()'s error handler. Without an earlier access() it is empty, and a camera error
  // is reported as Denied.
  node_ = QString::fromUtf8(device.id());
  // Backends that do not name the node leave the camera to report its own errors.
  if (!node_.startsWith("/dev/")) return Access::Authorized;
  return videoNodeAccess(node_);
}

void SystemCamera::start() {
  if (camera_) return;
  const QCameraDevice device = QMediaDevices::defaultVideoInput();
  if (device.isNull()) {
    // Queued, so that `failed` is emitted after start() has returned, and not at all if this
    // object is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { emit failed(Access::None); }, Qt::QueuedConnection);
    return;
  }
  camera_ = new QCamera(device, this);
  session_ = new QMediaCaptureSession(this);
  sink_ = new QVideoSink(this);
  session_->setCamera(camera_);
  session_->setVideoSink(sink_);
  connect(sink_, &QVideoSink::videoFrameChanged, this,
          [this](const QVideoFrame& picture) { emit frame(picture.toImage()); });
  connect(camera_, &QCamera::errorOccurred, this,
          [this](QCamera::Error error, const QString& text) {
            DLOG("camera error %d: %s", int(error), qUtf8Printable(text));
            // Qt names no cause: the node tells a busy camera from one this user may not open.
            const Access why = node_.startsWith("/dev/") ? videoNodeAccess(node_) : Access::Denied;
            // Stopped before the signal, so a receiver may call start() again: with `camera_`
            // still set it would return at once.
            stop();
            // Authorized would not describe a failure, so an error with an accessible node is
            // reported as Denied.
            emit failed(why == Access::Authorized ? Access::Denied : why);
          });
  camera_->start();
}

void SystemCamera::stop() {
  if (!camera_) return;
  // Later: stop may run inside the camera's own error signal.
  camera_->disconnect(this);
  sink_->disconnect(this);
  camera_->stop();
  for (QObject* part : std::initializer_list<QObject*>{session_, sink_, camera_})
    part->deleteLater();
  session_ = nullptr;
  sink_ = nullptr;
  camera_ = nullptr;
}

}  // namespace platform
