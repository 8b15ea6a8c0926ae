/*
 * Feeds encoded messages to a CommandReader and checks what its handler receives. The first test
 * cuts one valid stream into pieces of several sizes and expects the same four messages each time.
 * The second puts a bad length between two good messages and expects the reader to refuse
 * everything from there on.
 */
#include "link/command_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "wire/command.h"

using namespace devlink;

namespace {

std::vector<uint8_t> stream(std::initializer_list<std::pair<int, std::vector<uint8_t>>> messages) {
  std::vector<uint8_t> out;
  for (const auto& [cmd, payload] : messages) {
    const auto m = encodeMessage(static_cast<uint16_t>(cmd), payload);
    out.insert(out.end(), m.begin(), m.end());
  }
  return out;
}

}  // namespace

TEST(CommandReader, MessagesSpanningChunksComeOutWholeWhateverTheChunkSize) {
  // The messages take 8, 17, 9 and 10 bytes, 44 in all. Pieces of 13 end five bytes into the
  // second header, while 1000 delivers the whole stream in one call.
  const auto bytes = stream({{0, {}}, {3, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {1111, {7}}, {0, {0, 0}}});
  for (std::size_t chunk : {1u, 3u, 8u, 13u, 1000u}) {
    CommandReader reader(16);
    std::vector<std::pair<int, std::vector<uint8_t>>> seen;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      const auto piece = std::span(bytes).subspan(at, std::min(chunk, bytes.size() - at));
      ASSERT_TRUE(reader.feed(piece, [&](const Command& h, std::span<const uint8_t> p) {
        seen.emplace_back(h.cmd, std::vector<uint8_t>(p.begin(), p.end()));
      }));
    }
    ASSERT_EQ(seen.size(), 4u) << chunk;
    EXPECT_EQ(seen[0], (std::pair<int, std::vector<uint8_t>>{0, {}}));
    EXPECT_EQ(seen[1].second.size(), 9u);
    EXPECT_EQ(seen[3], (std::pair<int, std::vector<uint8_t>>{0, {0, 0}}));
    EXPECT_EQ(reader.state(), CommandReader::State::Header);
  }
}

TEST(CommandReader, BadLengthStopsTheStreamForGood) {
  // With a limit of 16, 17 is the smallest length that is too large.
  for (int32_t len : {-1, 17, INT32_MAX}) {
    CommandReader reader(16);
    auto bytes = stream({{2, {1}}});
    const auto bad = Command{3, len}.encode();
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    const auto after = stream({{4, {}}});
    bytes.insert(bytes.end(), after.begin(), after.end());
    int messages = 0;
    EXPECT_FALSE(reader.feed(bytes, [&](const Command&, std::span<const uint8_t>) { ++messages; }));
    EXPECT_EQ(messages, 1) << len;
    // These bytes are valid by themselves, so the refusal comes from the earlier failure.
    EXPECT_FALSE(reader.feed(after, [&](const Command&, std::span<const uint8_t>) { ++messages; }));
    EXPECT_EQ(messages, 1) << len;
  }
}
