#pragma once

#include "live/transfer_entry.h"

namespace sharing {

// The live screen's hand-over leads to the transfer screen.
class TransferScreenEntry : public live::TransferEntry {
 public:
  std::shared_ptr<ui::ViewController> makeTransferViewController(Request request) override;
};

}  // namespace sharing
