#include "live/live_room_entry.h"

#include "live/live_room_view_controller.h"

namespace live {

LiveRoomEntry::LiveRoomEntry(Factory make) : make_(std::move(make)) {
  if (!make_) make_ = [] { return std::make_shared<LiveRoomViewController>(); };
}

std::shared_ptr<LiveRoomViewController> LiveRoomEntry::screen() {
  if (!liveVC_) liveVC_ = make_();
  return liveVC_;
}

std::shared_ptr<ui::ViewController> LiveRoomEntry::liveVC() { return screen(); }

bool LiveRoomEntry::isLiveVC(const ui::ViewController* screen) const {
  return screen && screen == liveVC_.get();
}

void LiveRoomEntry::setDevModel(const devices::DeviceModelPtr& model) {
  screen()->setDevModel(model);
}

void LiveRoomEntry::clickBaseBackButton() {
  if (liveVC_) liveVC_->clickBaseBackButton(nullptr);
}

// Through the screen even before the list opened it: the screen knows to wait out a turn.
void LiveRoomEntry::showTopAlertView(const QString& title, const QString& detail) {
  screen()->showTopAlertView(title, detail);
}

bool LiveRoomEntry::takeClickPushNoti() {
  if (!liveVC_ || !liveVC_->isClickPushNoti()) return false;
  liveVC_->setIsClickPushNoti(false);
  return true;
}

}  // namespace live
