#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace friends {

// The text of a user's QR code: the JSON {"1": 1000, "2": {"a": name, "i": id}}, pretty-printed,
// as one line of padded Base64.
class UserQRCodePayload {
 public:
  static constexpr int kUserCode = 1000;

  // Nothing without a user name: a code naming nobody would be read as a search for "".
  static std::optional<QString> encode(const QString& username, int64_t userId);
};

}  // namespace friends
