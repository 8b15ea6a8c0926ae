#pragma once

#include <QImage>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The camera a screen reads pictures from. Linux asks the user nothing: a camera whose device
// node this user may not open is what the phone calls denied; a machine without a camera has
// none; a camera another program is streaming from is busy, which is no matter of permission.
class Camera : public QObject {
  Q_OBJECT
 public:
  enum class Access { Authorized, Denied, None, Busy };

  // A camera of the backend named by the config key "camera.backend": "system" (the default,
  // this machine's default video input) or "sim" (SimulatedCamera, which the simulated world
  // sets for the process).
  static std::unique_ptr<Camera> create();

  // Whether the camera can be used now. Main thread.
  virtual Access access() = 0;
  // Pictures come as `frame` until stop(); a camera that fails once started says why in
  // `failed`, on the main thread, and sends no more pictures.
  virtual void start() = 0;
  virtual void stop() = 0;

 signals:
  void frame(const QImage& picture);
  void failed(platform::Camera::Access why);
};

// The simulated camera: what every new one finds is set for the whole process. It sends no
// pictures of its own; the screens are handed theirs.
class SimulatedCamera : public Camera {
  Q_OBJECT
 public:
  struct Outcome {
    Access access = Access::Authorized;
    // Set: the camera fails so once started.
    std::optional<Access> failsOnStart;
  };
  static void setOutcome(Outcome outcome);
  static Outcome outcome();

  Access access() override;
  void start() override;
  void stop() override;
  bool running() const { return running_; }

 private:
  bool running_ = false;
};

}  // namespace platform
