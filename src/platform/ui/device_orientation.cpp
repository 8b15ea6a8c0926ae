/*
 * Keeps two values for the whole process, the way the device is held and the way the interface
 * lies, and turns the key window to match the second. setOrientation records the device and lets
 * the interface follow if the application's mask accepts it, while setStatusBarOrientation goes
 * straight to turnInterface.
 */
#include "platform/ui/device_orientation.h"

#include "platform/application.h"
#include "platform/dlog.h"
#include "platform/notification_center.h"
#include "platform/ui/style.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace ui {
namespace {

InterfaceOrientation device = InterfaceOrientationPortrait;
InterfaceOrientation statusBar = InterfaceOrientationPortrait;

bool accepted(InterfaceOrientation o) {
  // The mask has one bit per orientation number: portrait (1) is 2, landscape left (4) is 16.
  return (platform::Application::shared().supportedInterfaceOrientations() & (1 << o)) != 0;
}

void post(const char* name, InterfaceOrientation o) {
  platform::NotificationCenter::defaultCenter().post(
      name, nullptr, {{DeviceOrientation::kStatusBarOrientationUserInfoKey, int(o)}});
}

void turnInterface(InterfaceOrientation to) {
  if (to == statusBar) return;
  const InterfaceOrientation from = statusBar;
  DLOG("interface orientation %d -> %d", int(from), int(to));
  post(DeviceOrientation::kWillChangeStatusBarOrientationNotification, to);
  Window* window = Window::keyWindow();
  const QSize size = DeviceOrientation::sizeFor(to);
  // Two orientations can share a size, as both portraits do; then nothing is resized but both
  // notifications still go out.
  if (window && window->size() != size) {
    if (ViewController* root = window->rootViewController()) root->viewWillTransitionToSize(size);
    window->resize(size);
  }
  // Set after the resize, so will-change observers still read the old orientation and did-change
  // observers the new one.
  statusBar = to;
  post(DeviceOrientation::kDidChangeStatusBarOrientationNotification, from);
}

}  // namespace

QSize DeviceOrientation::sizeFor(InterfaceOrientation orientation) {
  return isLandscape(orientation) ? QSize(Style::kScreenHeight, Style::kScreenWidth)
                                  : QSize(Style::kScreenWidth, Style::kScreenHeight);
}

void DeviceOrientation::setOrientation(InterfaceOrientation orientation) {
  if (orientation < InterfaceOrientationPortrait ||
      orientation > InterfaceOrientationLandscapeLeft) {
    return;
  }
  const bool turned = device != orientation;
  device = orientation;
  if (turned)
    platform::NotificationCenter::defaultCenter().post(
        DeviceOrientation::kDeviceOrientationDidChangeNotification);
  // Tried even when the device did not turn, since the mask or the interface may have changed
  // since the last attempt.
  attemptRotationToDeviceOrientation();
}

InterfaceOrientation DeviceOrientation::orientation() { return device; }

InterfaceOrientation DeviceOrientation::statusBarOrientation() { return statusBar; }

void DeviceOrientation::setStatusBarOrientation(InterfaceOrientation orientation) {
  turnInterface(orientation);
}

void DeviceOrientation::attemptRotationToDeviceOrientation() {
  if (accepted(device)) turnInterface(device);
}

}  // namespace ui
