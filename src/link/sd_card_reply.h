#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devlink {

struct SdCardFile {
  std::string name;  // decoded
  std::string size;  // as the device wrote it
};

// The top-level members of one reply line of the device's SD-card service. Only string and
// number values count; any other value reads as missing.
struct SdCardReply {
  bool parsed = false;  // a JSON object
  std::string cmd;
  std::string result;
  std::string fileNumber;
  std::string fileSize;
  std::string totalBytes;
  std::string freeBytes;
  bool hasFileList = false;
  std::vector<SdCardFile> files;

  // Where a reply head ends: the index just after its "}\r\n", or nothing yet.
  static std::optional<size_t> headEnd(std::string_view received);
  // Parses a head (any text; white space after the object is allowed).
  static SdCardReply parse(const std::string& head);
  // A count or size: decimal digits only, within 0..max.
  static std::optional<int64_t> count(const std::string& text, int64_t max = INT64_MAX);
};

}  // namespace devlink
