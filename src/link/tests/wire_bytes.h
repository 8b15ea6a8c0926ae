#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace linktest {

using Bytes = std::vector<uint8_t>;

// A message as written by hand: its binary head followed by its text.
inline Bytes operator+(Bytes head, const std::string& text) {
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

}  // namespace linktest
