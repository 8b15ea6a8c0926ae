// A lock's answer as reply 125 carries it: any bytes, read within themselves.
#include <cstddef>
#include <cstdint>
#include <span>

#include "lock_keys/lock_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reading = lock_keys::readLockAnswer(lock_keys::CommandCodeLockPackageReply,
                                                 std::span<const uint8_t>(data, size));
  if (const auto* list = std::get_if<lock_keys::KeysListAnswer>(&reading)) {
    if (list->userIDs && !list->userIDs->empty() && list->userIDs->back() > 152) return 1;
  }
  return int(lock_keys::describeLockFrame(std::span<const uint8_t>(data, size)).empty());
}
