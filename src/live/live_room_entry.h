#pragma once

#include <functional>
#include <memory>

#include "devices/device_list_entries.h"
#include "platform/main_queue.h"

namespace live {

class LiveEngines;
class LiveRoomViewController;

// The device list's live screen: one LiveRoomViewController, made when first asked for and
// reused for every device the list opens. Main thread.
class LiveRoomEntry : public devices::LiveScreenEntry {
 public:
  using Factory = std::function<std::shared_ptr<LiveRoomViewController>()>;

  // `make` makes the screen; by default a plain one on `engines`.
  explicit LiveRoomEntry(std::shared_ptr<LiveEngines> engines, Factory make = {});
  ~LiveRoomEntry() override;

  std::shared_ptr<ui::ViewController> liveVC() override;
  bool isLiveVC(const ui::ViewController* screen) const override;
  void setDevModel(const devices::DeviceModelPtr& model) override;
  void switchDevModel(const devices::DeviceModelPtr& model) override;
  void clickBaseBackButton() override;
  void showTopAlertView(const QString& title, const QString& detail) override;
  void showHandOverTopAlert(const QString& title, const QString& detail,
                            std::function<void()> watch) override;
  bool takeClickPushNoti() override;

 private:
  std::shared_ptr<LiveRoomViewController> screen();
  // As the live screen's own banner: after a turn under way, waiting at most a second.
  void presentHandOverTopAlert(const QString& title, const QString& detail,
                               std::function<void()> watch, int waitedMs);

  Factory make_;
  std::shared_ptr<LiveRoomViewController> liveVC_;
  platform::TimerHandle bannerWait_;
};

}  // namespace live
