/*
 * Keeps one live screen for the device list and forwards the list's calls to it. Loading a record
 * or showing a banner makes the screen if needed, while going back and taking the push flag act
 * only on one that exists. A switch of device depends on what the screen shows and whether it is
 * in view.
 */
#include "live/live_room_entry.h"

#include "live/live_room_view_controller.h"
#include "live/top_alert_presenter.h"

namespace live {

LiveRoomEntry::LiveRoomEntry(std::shared_ptr<LiveEngines> engines, Factory make)
    : make_(std::move(make)) {
  if (!make_) {
    make_ = [engines = std::move(engines)] {
      return std::make_shared<LiveRoomViewController>(engines);
    };
  }
}

LiveRoomEntry::~LiveRoomEntry() { bannerWait_.cancel(); }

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

void LiveRoomEntry::switchDevModel(const devices::DeviceModelPtr& model) {
  if (!model) return;
  auto live = screen();
  const auto& shown = live->devModel();
  // For the same device the record is set again only if it is another object or its call flag or
  // call id differs from the screen's, so a repeat changes nothing.
  if (shown && shown->uuid == model->uuid) {
    if (shown != model || live->isCall() != bool(model->isCall) ||
        live->uuid() != model->callKitUUID)
      live->setDevModel(model);
    return;
  }
  const auto appearance = live->appearance();
  if (appearance == ui::ViewController::Appearance::Appeared ||
      appearance == ui::ViewController::Appearance::Appearing) {
    live->answerNewIncoming(model);
    return;
  }
  // Its session ended as it was covered; the next appearance loads the new record.
  live->hangUp();
  live->setDevModel(model);
}

void LiveRoomEntry::clickBaseBackButton() {
  if (liveVC_) liveVC_->clickBaseBackButton(nullptr);
}

// Through the screen even before the list opened it: the screen knows to wait out a turn.
void LiveRoomEntry::showTopAlertView(const QString& title, const QString& detail) {
  screen()->showTopAlertView(title, detail);
}

void LiveRoomEntry::showHandOverTopAlert(const QString& title, const QString& detail,
                                         std::function<void()> watch) {
  // A newer banner replaces one still waiting and starts its own count.
  bannerWait_.cancel();
  presentHandOverTopAlert(title, detail, std::move(watch), 0);
}

void LiveRoomEntry::presentHandOverTopAlert(const QString& title, const QString& detail,
                                            std::function<void()> watch, int waitedMs) {
  constexpr int kStepMs = 200;
  constexpr int kLongestWaitMs = 1000;
  // Tries at 0, 200, 400, 600 and 800 ms wait again during a turn; at 1000 the banner is shown
  // even if the turn goes on.
  if (screen()->isWillChangeOrientation() && waitedMs < kLongestWaitMs) {
    // The wait ends with the entry.
    bannerWait_ = platform::MainQueue::after(kStepMs, [this, title, detail, watch, waitedMs] {
      presentHandOverTopAlert(title, detail, watch, waitedMs + kStepMs);
    });
    return;
  }
  TopAlertPresenter::instance()->showTopAlertView(title, detail, std::move(watch));
}

// Reads and clears in one step, so one tap on the live screen's banner is reported once.
bool LiveRoomEntry::takeClickPushNoti() {
  if (!liveVC_ || !liveVC_->isClickPushNoti()) return false;
  liveVC_->setIsClickPushNoti(false);
  return true;
}

}  // namespace live
