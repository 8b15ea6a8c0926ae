/*
 * Chooses the camera backend from the configuration and implements the simulated one, whose
 * process-wide outcome is shared by its instances under a mutex.
 */
#include "platform/camera.h"

#include <mutex>

#include "platform/config.h"
#include "platform/main_queue.h"
#include "platform/system_camera.h"

namespace platform {

namespace {

std::mutex outcomeMutex;
SimulatedCamera::Outcome simulated;

}  // namespace

std::unique_ptr<Camera> Camera::create() {
  // Any value other than "sim" gives the system camera.
  if (Config::get().text("camera.backend", "system") == "sim")
    return std::make_unique<SimulatedCamera>();
  return std::make_unique<SystemCamera>();
}

void SimulatedCamera::setOutcome(Outcome outcome) {
  std::lock_guard lock(outcomeMutex);
  simulated = outcome;
}

SimulatedCamera::Outcome SimulatedCamera::outcome() {
  std::lock_guard lock(outcomeMutex);
  return simulated;
}

Camera::Access SimulatedCamera::access() { return outcome().access; }

void SimulatedCamera::start() {
  running_ = true;
  // Copied now, so a later setOutcome() does not alter the failure already on its way.
  const auto failure = outcome().failsOnStart;
  if (!failure) return;
  // As a real camera does: the failure comes after start has returned.
  QMetaObject::invokeMethod(
      this,
      [this, why = *failure] {
        // A stop() made before the queued call runs drops the failure.
        if (!running_) return;
        running_ = false;
        emit failed(why);
      },
      Qt::QueuedConnection);
}

void SimulatedCamera::stop() { running_ = false; }

}  // namespace platform
