/*
 * Holds the one hand-over entry, created on first use. Its default only logs the request and
 * returns null, so the caller has no screen to push.
 */
#include "live/transfer_entry.h"

#include "platform/dlog.h"
#include "platform/ui/view_controller.h"

namespace live {

std::shared_ptr<TransferEntry>& TransferEntry::installed() {
  static std::shared_ptr<TransferEntry> entry = std::make_shared<TransferEntry>();
  return entry;
}

std::shared_ptr<ui::ViewController> TransferEntry::makeTransferViewController(Request request) {
  // The device may be null, so its uuid is read only behind the check.
  DLOG("no hand-over screen for %s with %zu friends",
       request.devModel ? qUtf8Printable(request.devModel->uuid) : "(none)",
       request.dataSource.size());
  return nullptr;
}

std::shared_ptr<TransferEntry> TransferEntry::instance() { return installed(); }

void TransferEntry::install(std::shared_ptr<TransferEntry> entry) {
  installed() = entry ? std::move(entry) : std::make_shared<TransferEntry>();
}

}  // namespace live
