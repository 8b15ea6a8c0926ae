#pragma once

#include <functional>
#include <memory>

#include "devices/device_list_entries.h"

namespace live {

class LiveRoomViewController;

// The device list's live screen: one LiveRoomViewController, made when first asked for and
// reused for every device the list opens. Main thread.
class LiveRoomEntry : public devices::LiveScreenEntry {
 public:
  using Factory = std::function<std::shared_ptr<LiveRoomViewController>()>;

  // `make` makes the screen; a plain one by default.
  explicit LiveRoomEntry(Factory make = {});

  std::shared_ptr<ui::ViewController> liveVC() override;
  bool isLiveVC(const ui::ViewController* screen) const override;
  void setDevModel(const devices::DeviceModelPtr& model) override;
  void clickBaseBackButton() override;
  void showTopAlertView(const QString& title, const QString& detail) override;
  bool takeClickPushNoti() override;

 private:
  std::shared_ptr<LiveRoomViewController> screen();

  Factory make_;
  std::shared_ptr<LiveRoomViewController> liveVC_;
};

}  // namespace live
