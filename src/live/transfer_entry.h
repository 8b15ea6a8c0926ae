#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "devices/device_model.h"
#include "devices/fri_info_model.h"

namespace ui {
class ViewController;
}

namespace live {

// Where the live screen's hand-over leads: the hand-over screen of the sharing screens, which
// install it. Until then there is none and the hand-over stops at the friend list.
class TransferEntry {
 public:
  struct Request {
    bool isCallKitVC = false;
    bool isCall = false;
    devices::DeviceModelPtr devModel;
    std::vector<devices::FriInfoModel> dataSource;
    // Told once the user has seen the hand-over's outcome: true when the cloud took it.
    std::function<void(bool)> transferFinishBlock;
  };

  virtual ~TransferEntry() = default;
  // The hand-over screen set up from `request`, to be pushed; null when there is none.
  virtual std::shared_ptr<ui::ViewController> makeTransferViewController(Request request);

  static std::shared_ptr<TransferEntry> instance();
  // Main thread; null puts the default back.
  static void install(std::shared_ptr<TransferEntry> entry);

 private:
  static std::shared_ptr<TransferEntry>& installed();
};

}  // namespace live
