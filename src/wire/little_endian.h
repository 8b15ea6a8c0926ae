#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace devlink {

// Device messages are little-endian on the wire whatever the host order is.
template <class T>
void putLittleEndian(uint8_t* out, T value) {
  using U = std::make_unsigned_t<T>;
  auto v = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

template <class T>
T getLittleEndian(const uint8_t* in) {
  using U = std::make_unsigned_t<T>;
  U v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<U>(in[i]) << (8 * i);
  return static_cast<T>(v);
}

}  // namespace devlink
