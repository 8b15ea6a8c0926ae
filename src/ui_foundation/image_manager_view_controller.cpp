/*
 * Shows a page without the navigation bar and leaves it on a tap or a back key. The bar is hidden
 * as the page appears and restored as it goes, because it belongs to the navigation controller and
 * the next screen shares it.
 */
#include "ui_foundation/image_manager_view_controller.h"

#include "platform/dlog.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"

ImageManagerViewController::ImageManagerViewController() = default;

ImageManagerViewController::~ImageManagerViewController() {
  DLOG("ImageManagerViewController销毁了");
}

void ImageManagerViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer&) { clickTap(); });
}

void ImageManagerViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (ui::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(true);
}

void ImageManagerViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (ui::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(false);
}

void ImageManagerViewController::clickTap() {
  if (ui::NavigationController* nav = navigationController()) nav->popViewController(false);
}

bool ImageManagerViewController::keyboardBack() {
  // clickTap() does not say whether it popped, so the stack is checked here first; false tells the
  // caller the key was not used.
  if (!navigationController()) return false;
  clickTap();
  return true;
}
