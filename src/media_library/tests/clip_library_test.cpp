/*
 * Checks how clip files become dated groups, using real files in the clip folder and the same
 * steps throughout: put clips there, rebuild the list, compare the groups. Names decide the day
 * and the order, while the length read from the container decides whether a clip counts as
 * damaged. Date texts, duration texts and container lengths are also tested directly. One test
 * starts this same test program as a child and kills it in mid-recording. The system time zone is
 * shared state, so a SystemZone must be in place before the zone is read.
 */
#include "media_library/clip_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <csignal>
#include <cstdio>

#include "clip_fixture.h"
#include "media/clip_length.h"
#include "media/qv_h264_covert_to_mp4.h"
#include "platform/testing/child_process.h"
#include "platform/testing/system_zone.h"
#include "platform/testing/wait.h"
#include "test_pattern_encoder.h"

namespace media_library {
namespace {

using platform::testing::SystemZone;
using testing::clipBytes;
using testing::fragmented;
using testing::putClip;

// The folder itself is removed, not just emptied, before and after each test, so a test that puts
// no clip there runs without a folder.
class ClipFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::testing::useTemporaryHome(); }
  void SetUp() override { QDir(events::ClipFiles::folder()).removeRecursively(); }
  void TearDown() override { QDir(events::ClipFiles::folder()).removeRecursively(); }

  static std::vector<LocalVideoListModel> rebuild() {
    // A missing list of names is treated as an empty one. The zone is read on each call, so a
    // SystemZone set earlier in the test takes effect here.
    const auto names = events::ClipFiles::getLocalRecVideoFileNames().value_or(QStringList());
    return ClipLibrary::build(
        names, QTimeZone::systemTimeZone(),
        {qOverload<const QString&>(&events::ClipFiles::getRECVideoPathWithFileName),
         &media::clipLength});
  }
};

// A group as "name: date file, date file", clips of equal dates by file name, so the table
// reads in one line.
QString shown(const std::vector<LocalVideoListModel>& groups) {
  QStringList lines;
  for (const auto& group : groups) {
    // The heading of a group must equal its date, which lets the text below show just one of them.
    EXPECT_EQ(group.date, group.groupName);
    // Sorting works on a copy, as the groups are const.
    auto clips = group.videoFiles;
    // Equal dates have no order of their own.
    std::stable_sort(clips.begin(), clips.end(), [](const auto& a, const auto& b) {
      return a.date == b.date && a.fileName < b.fileName;
    });
    QStringList texts;
    for (const auto& clip : clips) {
      texts << clip.date + " " + clip.fileName + (ClipLibrary::isDamaged(clip) ? " damaged" : "");
    }
    lines << group.groupName + ": " + texts.join(", ");
  }
  return lines.join("\n");
}

// Forty digits are far more than a 64-bit integer can hold.
constexpr const char* kFortyDigits = "1234567890123456789012345678901234567890.mp4";

struct ZoneCase {
  const char* zone;
  // Shanghai's midnight comes 8 hours, or 28800 seconds, before that of UTC: 946684800 - 28800 =
  // 946656000.
  const char* cutOffName;  // midnight starting 1 January 2000 there, in seconds
  QStringList groups;
};

QString lines(const QStringList& groups) { return groups.join("\n"); }

class LibraryTable : public ClipFolder, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(LibraryTable, NamesGiveDaysInTheZoneOfTheRebuild) {
  const ZoneCase& c = GetParam();
  // Set before the rebuild and kept to the end of the test, so names are turned into days in this
  // zone.
  SystemZone zone(c.zone);
  const QByteArray& second = clipBytes(1.0);
  // 20:00 UTC on 5 March 2024, in seconds, microseconds and milliseconds.
  putClip("1709668800_1.mp4", second);
  putClip("1709668800000000_PLLANDEV000000000001.mp4", second);
  // Milliseconds are not recognised as such: 1709668800000 is below the microsecond cut-off of
  // 946684800000000, so it is taken as seconds and lands in the year 56147.
  putClip("1709668800000_2.mp4", second);
  putClip("1709582400_1.mov", clipBytes(1.5, true));
  putClip("1709582500_1.mp4", clipBytes(1.0, false, 90, 90));  // turned by the player
  putClip(c.cutOffName, second);
  putClip("abc.mp4", second);
  putClip(kFortyDigits, second);
  // Neither this file nor the next appears in the expected groups: an upper-case ending and an
  // unknown one are both left out.
  putClip("1709668800_3.MP4", second);
  putClip("1709668800_4.quorvel", second);
  // A clip too short to play and one that cannot be read are damaged.
  putClip("1708000000_1.mp4", clipBytes(0.9));
  // Its name still gives a valid date, so it is listed under its day and marked damaged instead of
  // being dropped.
  putClip("1709000000_9.mp4", "not a clip");

  EXPECT_EQ(shown(rebuild()), lines(c.groups));
}

// The names stand in the order shown() gives clips of equal date: 1 before 9 before a. The cut-off
// name starts with 9 in both zones, so one pattern serves both.
QString other(const char* cutOffName) {
  return QStringLiteral("other: other ") + kFortyDigits + ", other " + cutOffName +
         ", other abc.mp4";
}

// Groups are expected with "other" first and then from the latest day to the earliest. The
// function at the end names the cases, because gtest does not accept the slash of Asia/Shanghai in
// a test name.
INSTANTIATE_TEST_SUITE_P(
    Zones, LibraryTable,
    ::testing::Values(
        ZoneCase{"UTC",
                 "946684800.mp4",
                 {other("946684800.mp4"), "56147-04-01: 56147-04-01 08:00:00 1709668800000_2.mp4",
                  "2024-03-05: 2024-03-05 20:00:00 1709668800000000_PLLANDEV000000000001.mp4, "
                  "2024-03-05 20:00:00 1709668800_1.mp4",
                  "2024-03-04: 2024-03-04 20:01:40 1709582500_1.mp4, "
                  "2024-03-04 20:00:00 1709582400_1.mov",
                  "2024-02-27: 2024-02-27 02:13:20 1709000000_9.mp4 damaged",
                  "2024-02-15: 2024-02-15 12:26:40 1708000000_1.mp4 damaged"}},
        // Eight hours east: 20:00 UTC is 04:00 of the next day.
        ZoneCase{"Asia/Shanghai",
                 "946656000.mp4",
                 {other("946656000.mp4"), "56147-04-01: 56147-04-01 16:00:00 1709668800000_2.mp4",
                  "2024-03-06: 2024-03-06 04:00:00 1709668800000000_PLLANDEV000000000001.mp4, "
                  "2024-03-06 04:00:00 1709668800_1.mp4",
                  "2024-03-05: 2024-03-05 04:01:40 1709582500_1.mp4, "
                  "2024-03-05 04:00:00 1709582400_1.mov",
                  "2024-02-27: 2024-02-27 10:13:20 1709000000_9.mp4 damaged",
                  "2024-02-15: 2024-02-15 20:26:40 1708000000_1.mp4 damaged"}}),
    [](const auto& info) { return info.param.zone == QString("UTC") ? "Utc" : "Shanghai"; });

TEST_F(ClipFolder, ASecondPlaysAndLessIsDamaged) {
  putClip("1709668800_1.mp4", clipBytes(1.0));
  putClip("1709668801_1.mp4", clipBytes(0.9));
  const auto groups = rebuild();
  // This runs in the machine's own zone. The names are one second apart and the first falls on a
  // whole minute, so midnight does not separate them in a zone offset by whole minutes.
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].videoFiles.size(), 2u);
  // The later clip comes first, so the 0.9 second one, named a second later, is at index 0.
  const LocalVideoModel& shorter = groups[0].videoFiles[0];
  const LocalVideoModel& second = groups[0].videoFiles[1];
  EXPECT_EQ(shorter.fileName, "1709668801_1.mp4");
  EXPECT_TRUE(ClipLibrary::isDamaged(shorter));
  EXPECT_EQ(second.fileName, "1709668800_1.mp4");
  EXPECT_DOUBLE_EQ(second.duration, 1.0);
  EXPECT_EQ(second.filePath, QDir(events::ClipFiles::folder()).filePath("1709668800_1.mp4"));
}

// The app is killed (SIGKILL) in a recording's first second: the file it leaves is listed as
// damaged, so that the user sees it and can delete it.
TEST_F(ClipFolder, ARecordingKilledInItsFirstSecondIsListedAsDamaged) {
  constexpr char kRecordTo[] = "PORCHLIGHT_RECORD_UNTIL_KILLED";
  // The test plays two parts. With the variable set it is the child that records and waits to be
  // killed; without it, it is the parent that starts the child and inspects the file.
  if (const QString path = qEnvironmentVariable(kRecordTo); !path.isEmpty()) {
    // Half a second of the device's stream, from its key frame: less than a fragment.
    devsim::TestPatternEncoder camera({320, 180, 15, 2, 1'700'000'000'000'000});
    media::QvH264CovertToMP4 recorder;
    devsim::EncodedFrame frame = camera.next();
    const uint64_t start = frame.timeUs;
    // Times are passed relative to the first frame, so the recording starts at 0.
    const auto feed = [&] {
      recorder.qvCovertH264(frame.bytes.data(), 320, 180, static_cast<int>(frame.bytes.size()),
                            frame.keyFrame, static_cast<int64_t>(frame.timeUs - start));
    };
    feed();
    ASSERT_EQ(recorder.qvStartCovert(path.toStdString()), 0);
    // The loop begins with the frame already fed above, so that frame goes in twice, once before
    // the recorder starts and once after, both at time 0.
    for (; frame.timeUs - start < 500'000; frame = camera.next()) feed();
    std::printf("recorded\n");
    // Output to a file is buffered in full, so without the flush the parent might never see the
    // line, as this process goes on to sleep.
    std::fflush(stdout);
    // pause() returns after a handled signal, hence the loop. The recorder is not destroyed or
    // stopped in an orderly way, which is the point of the test.
    for (;;) pause();
  }
  QDir().mkpath(events::ClipFiles::folder());
  const QString name = "1709668800.mp4";
  const QString path = QDir(events::ClipFiles::folder()).filePath(name);
  QTemporaryDir output;
  // The child inherits the variable, so it must be set before the child starts. It carries the
  // full path, so the child does not depend on its own clip folder.
  qputenv(kRecordTo, QFile::encodeName(path));
  {
    // The filter repeats this test's name and must change with it; otherwise the child runs no
    // test and the awaited line does not appear.
    platform::testing::SpawnedDaemon recording(
        {QCoreApplication::applicationFilePath(),
         "--gtest_filter=ClipFolder.ARecordingKilledInItsFirstSecondIsListedAsDamaged"},
        output.filePath("recording.txt"));
    // Left set, the variable would send a repeated run in this process into the recording branch,
    // which does not return.
    qunsetenv(kRecordTo);
    ASSERT_TRUE(recording.started());
    ASSERT_TRUE(platform::testing::waitOffMain(
        [&] { return recording.output().contains("recorded\n"); }, 60000))
        << recording.output().toStdString();
    // SIGKILL cannot be caught, so the child gets no chance to finish its file.
    ASSERT_EQ(::kill(recording.pid(), SIGKILL), 0);
  }
  ASSERT_TRUE(QFile::exists(path));
  const auto groups = rebuild();
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].videoFiles.size(), 1u);
  EXPECT_EQ(groups[0].videoFiles[0].fileName, name);
  EXPECT_TRUE(ClipLibrary::isDamaged(groups[0].videoFiles[0]))
      << "a file of " << QFileInfo(path).size() << " bytes";
}

// SetUp has removed the folder and nothing here puts a clip back.
TEST_F(ClipFolder, NoFolderNoGroups) { EXPECT_TRUE(rebuild().empty()); }

TEST(ClipDates, TheCutOffAndNumbersPastAnyCalendarGiveOther) {
  SystemZone zone("UTC");
  const QTimeZone utc = QTimeZone::systemTimeZone();
  EXPECT_EQ(ClipLibrary::dateForName("946684800.mp4", utc), "other");
  // A date needs a number strictly past the cut-off: one second more is enough.
  EXPECT_EQ(ClipLibrary::dateForName("946684801.mp4", utc), "2000-01-01 00:00:01");
  // Microseconds only strictly past the cut-off's count of them; at it, a count of seconds.
  EXPECT_EQ(ClipLibrary::dateForName("946684800000000.mp4", utc), "30001217-01-28 00:00:00");
  EXPECT_EQ(ClipLibrary::dateForName("946684801000000_x.mp4", utc), "2000-01-01 00:00:01");
  EXPECT_EQ(ClipLibrary::dateForName("-1709668800.mp4", utc), "other");
  EXPECT_EQ(ClipLibrary::dateForName(kFortyDigits, utc), "other");
  // Forty digits still fit the range of a double, but 400 nines exceed even that, about 1.8e308.
  EXPECT_EQ(ClipLibrary::dateForName(QString(400, '9') + ".mp4", utc), "other");
}

TEST(ClipDurations, WholeSecondsAsMinutesThenHours) {
  // Fractions are dropped, not rounded, so 59.9 gives 0:59. Hours appear past 3600 seconds, not at
  // it: 3600 is 60:00 and 3601 is 1:00:01.
  const std::pair<double, const char*> cases[] = {
      {1.5, "0:01"},   {59.9, "0:59"},    {60, "1:00"},
      {3600, "60:00"}, {3601, "1:00:01"}, {36000, "10:00:00"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(ClipLibrary::durationText(seconds), text) << seconds;
  }
}

TEST_F(ClipFolder, TheContainerGivesTheLengthWithoutDecoding) {
  const QByteArray& two = clipBytes(2.0);
  const struct {
    const char* name;
    QByteArray bytes;
    std::optional<double> seconds;  // nothing: cannot be read
  } cases[] = {
      {"a.mp4", two, 2.0},
      {"b.mov", clipBytes(1.5, true), 1.5},
      // The recorder's files: the header gives no time, the fragments do.
      {"fragments.mp4", fragmented(two, true), 2.0},
      // Cut short: its last fragment never reached the disk.
      {"crashed.mp4", fragmented(two, false), 1.0},
      // A file written whole before its index, cut short: nothing finds its samples.
      {"cut.mp4", two.left(two.size() / 2), std::nullopt},
      {"zeros.mp4", QByteArray(4096, '\0'), std::nullopt},
  };
  const QDir folder(events::ClipFiles::folder());
  for (const auto& c : cases) {
    putClip(c.name, c.bytes);
    const auto seconds = media::clipLength(folder.filePath(c.name));
    // Whether a length was found is compared first, since the value may be read only when there is
    // one.
    ASSERT_EQ(seconds.has_value(), c.seconds.has_value()) << c.name;
    if (c.seconds) {
      // The clips run at 10 frames a second, so the tolerance of 0.1 is the length of one frame.
      EXPECT_NEAR(*seconds, *c.seconds, 0.1) << c.name;
    }
  }
  // A path with no file gives no length, just as an unreadable clip does.
  EXPECT_FALSE(media::clipLength(folder.filePath("missing.mp4")));
}

}  // namespace
}  // namespace media_library
