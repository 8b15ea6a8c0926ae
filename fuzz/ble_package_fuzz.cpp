// The camera's notification values: the first byte of each step sets the next piece's length,
// so any split of the input reaches the reassembler, and every frame it completes is read.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "onboarding/ble_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  onboarding::BleReassembler reassembler;
  size_t at = 0;
  while (at < size) {
    const size_t piece = std::min<size_t>(size - at - 1, data[at] % 64);
    ++at;
    const QByteArray value(reinterpret_cast<const char*>(data + at), qsizetype(piece));
    at += piece;
    for (const QByteArray& frame : reassembler.append(value)) {
      const auto read = onboarding::BlePackage::read(frame);
      if (!read) continue;
      if (auto entry = onboarding::BlePackage::wifiEntry(*read)) (void)entry->ssid;
      if (auto result = onboarding::BlePackage::configResult(*read))
        (void)onboarding::BlePackage::usableUid(result->uid);
      (void)onboarding::BlePackage::stopResult(*read);
    }
  }
  return 0;
}
