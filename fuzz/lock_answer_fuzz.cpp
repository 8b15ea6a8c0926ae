// A lock's answer as reply 125 carries it: any bytes, read within themselves. A keys list names
// each user once, in ascending order, within the IDs the bitmap can name.
#include <cstddef>
#include <cstdint>
#include <span>

#include "lock_keys/lock_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto reading = lock_keys::readLockAnswer(lock_keys::CommandCodeLockPackageReply, bytes);
  if (const auto* list = std::get_if<lock_keys::KeysListAnswer>(&reading); list && list->userIDs) {
    uint16_t previous = 0;
    for (const uint16_t id : *list->userIDs) {
      if (id <= previous || id > lock_keys::LockMaxUserID) __builtin_trap();
      previous = id;
    }
  }
  volatile size_t described = lock_keys::describeLockFrame(bytes).size();
  (void)described;
  return 0;
}
