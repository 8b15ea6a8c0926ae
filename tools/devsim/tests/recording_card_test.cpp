// The card behind the list (116) and playback (118) replies, asked directly.
#include "recording_card.h"

#include <gtest/gtest.h>

#include "link/recording_info.h"
#include "simulated_device.h"
#include "wire/command.h"

namespace devsim {
namespace {

using devlink::FH61RecM_RECINFO_t;

// Times in this file are microseconds since the Unix epoch, so a minute is 60 million units.
constexpr uint64_t kMinute = 60'000'000;
constexpr uint64_t kDay = 1440 * kMinute;
constexpr uint64_t kMidnight = 1'546'214'400'000'000;  // 2018-12-31 00:00 UTC

std::vector<FH61RecM_RECINFO_t> ask(SimulatedDevice& device, uint64_t start, uint64_t end,
                                    uint32_t most = 50) {
  const auto request = devlink::PlaybackVideoListRequest{start, end, most}.encode();
  const auto replies = device.handle(devlink::CommandCodeGetPlaybackList, request);
  EXPECT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies.at(0).cmd, devlink::CommandCodeGetPlaybackListReply);
  return FH61RecM_RECINFO_t::decodeList(replies.at(0).payload);
}

// Minutes from the midnight to each record's begin.
std::vector<int64_t> begins(const std::vector<FH61RecM_RECINFO_t>& records) {
  std::vector<int64_t> out;
  // Both times become signed before the subtraction: a record begun five minutes before midnight
  // has to come out as -5, where unsigned arithmetic would give a huge number.
  for (const auto& r : records)
    out.push_back((int64_t(r.beginTime) - int64_t(kMidnight)) / int64_t(kMinute));
  return out;
}

// What a list request returns: the records that overlap its span, at most as many as asked
// for, in the card's order, which need not be the order of time.
TEST(RecordingCard, AListHoldsTheOverlappingRecordsInCardOrderUpToTheMostAsked) {
  SimulatedDevice device("CARD", "token");
  // These begin 60, 120 and 180 minutes after midnight and last ten minutes each. The records
  // pushed next come later in the card, though two of them are earlier in time.
  auto card = recordingsEvery(kMidnight + 60 * kMinute, 3, 60 * kMinute, 10 * kMinute);
  card.push_back({kMidnight - 5 * kMinute, kMidnight + 5 * kMinute, 0, 0});  // across midnight
  card.push_back({kMidnight + kDay - kMinute, kMidnight + kDay + kMinute, 0, 0});
  card.push_back({kMidnight - 20 * kMinute, kMidnight - 10 * kMinute, 0, 0});  // the day before
  device.setRecordings(card);
  struct Case {
    uint64_t start, end;
    uint32_t most;
    std::vector<int64_t> begins;
  };
  // A record matches when it begins at or before the span's end and ends after its start. From 70
  // to 120, the record that is over at 70 is left out and the one beginning at 120 is in; from 130
  // to 179 nothing matches, as that one is over at 130.
  const std::vector<Case> cases = {
      {kMidnight, kMidnight + kDay, 50, {60, 120, 180, -5, 1439}},
      {kMidnight, kMidnight + kDay, 2, {60, 120}},
      {kMidnight + 70 * kMinute, kMidnight + 120 * kMinute, 50, {120}},
      {kMidnight + 130 * kMinute, kMidnight + 179 * kMinute, 50, {}},
      {kMidnight + kDay, kMidnight + kDay, 50, {1439}},
      {kMidnight + 300 * kMinute, kMidnight + 200 * kMinute, 50, {}},  // an inverted span
  };
  for (const auto& c : cases) {
    EXPECT_EQ(begins(ask(device, c.start, c.end, c.most)), c.begins)
        << (c.start - kMidnight) / kMinute << " … " << (c.end - kMidnight) / kMinute;
  }
  // The last argument skips matching records before the limit counts: 60 is passed over, then two
  // are taken.
  EXPECT_EQ(begins(device.recordingsIn(kMidnight, kMidnight + kDay, 2, 1)),
            (std::vector<int64_t>{120, 180}))
      << "after the first";
  EXPECT_TRUE(device.handle(devlink::CommandCodeGetPlaybackList, std::vector<uint8_t>(23, 0))
                  .at(0)
                  .payload.empty())
      << "a short request";
}

TEST(RecordingCard, AnUnfilledCardHasThreeADayHoweverLongTheSpan) {
  SimulatedDevice device("CARD", "token");
  // 480, 495 and 570 minutes are 08:00, 08:15 and 09:30, where a card that was never given
  // recordings has them.
  EXPECT_EQ(begins(ask(device, kMidnight, kMidnight + kDay)),
            (std::vector<int64_t>{480, 495, 570}));
  // The span is nearly the whole 64-bit range, so the limit alone bounds the reply: 50 as asked
  // here, and a cap of 1000 on the next line.
  EXPECT_EQ(ask(device, 1, UINT64_MAX - 1).size(), 50u);
  EXPECT_EQ(ask(device, 1, UINT64_MAX - 1, UINT32_MAX).size(), 1000u) << "however many asked";
  // Two days hold 480, 495, 570, 1920, 1935 and 2010. Past the first two, the next pair straddles
  // the days, 1920 being 1440 + 480.
  EXPECT_EQ(begins(device.recordingsIn(kMidnight, kMidnight + 2 * kDay, 2, 2)),
            (std::vector<int64_t>{570, 1920}))
      << "after the first two";
  // The last days before the clock wraps: the card ends there, and says so.
  const auto last = ask(device, UINT64_MAX - 3 * kDay, UINT64_MAX);
  // The loop below would pass on an empty list. In it, an end time that wrapped past the 64-bit
  // maximum would show as an end before its begin.
  ASSERT_FALSE(last.empty());
  for (const auto& record : last) EXPECT_LT(record.beginTime, record.endTime);
}

TEST(RecordingCard, TheDemoCardCoversTwoDaysUpToOneStillRunning) {
  const uint64_t now = kMidnight + 10 * 60 * kMinute;
  const auto card = demoRecordings(now);
  ASSERT_EQ(card.size(), 96u);
  EXPECT_LT(card.back().beginTime, now);
  EXPECT_GT(card.back().endTime, now);
  // 95 steps of 30 minutes put the first record 47.5 hours before the last, which itself began
  // less than three minutes before now.
  EXPECT_LE(card.front().beginTime, now - 47 * 60 * kMinute);
  for (size_t i = 1; i < card.size(); ++i) {
    EXPECT_EQ(card[i].beginTime - card[i - 1].beginTime, 30 * kMinute);
    EXPECT_EQ(card[i].endTime - card[i].beginTime, 3 * kMinute);
  }
}

}  // namespace
}  // namespace devsim
