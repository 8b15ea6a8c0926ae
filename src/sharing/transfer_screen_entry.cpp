/*
 * Makes the transfer screen and passes it everything in the request before returning it, so the
 * friends are in place when its table first loads; showing it is the caller's job.
 */
#include "sharing/transfer_screen_entry.h"

#include "sharing/transfer_view_controller.h"

namespace sharing {

std::shared_ptr<ui::ViewController> TransferScreenEntry::makeTransferViewController(
    Request request) {
  auto screen = std::make_shared<TransferViewController>();
  screen->setIsCallKitVC(request.isCallKitVC);
  screen->setIsCall(request.isCall);
  screen->setDevModel(std::move(request.devModel));
  screen->setDataSource(std::move(request.dataSource));
  screen->setTransferFinishBlock(std::move(request.transferFinishBlock));
  return screen;
}

}  // namespace sharing
