#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace devsim {

// What a device hears of the datagram-length coding: the lengths of the datagrams as they
// arrive, sync datagrams included. A field is taken from the first pass that brought it whole:
// the marker, its length entry and every coded entry, each after the sync of its index's
// parity, with the position bits of every entry matching. Lost datagrams cost a pass, never a
// wrong byte.
class LengthDecoder {
 public:
  struct Result {
    std::string ssid;
    std::string key;
    std::string freeData;
    bool encrypted = false;
  };

  LengthDecoder(uint32_t syncLength1 = 3, uint32_t syncLength2 = 23);

  void feed(uint32_t length);
  // Once the name and key have arrived, and the free data or a pass that had none.
  std::optional<Result> result() const;

  // The bytes of coded entries, or nothing when their position bits do not match.
  static std::optional<std::string> decodeField(const std::vector<uint32_t>& entries);

 private:
  struct Entry {
    uint32_t length;
    int parity;  // of the sync before it: 0, 1, or -1 when none came
  };
  void tryField(size_t markerAt);

  uint32_t sync1_, sync2_;
  int lastSync_ = -1;
  std::vector<Entry> window_;
  std::optional<std::string> ssid_, key_, free_;
  bool encrypted_ = false;
  bool sawNoFree_ = false;
};

}  // namespace devsim
