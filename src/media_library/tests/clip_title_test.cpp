/*
 * Checks the wording of the question asked before a clip is deleted. A table pairs file names and
 * dates with the expected localized text, and one loop runs each row through deleteQuestion with a
 * stubbed uid-to-name lookup. Two closing checks take the uid straight from a file name.
 */
#include "media_library/clip_title.h"

#include <gtest/gtest.h>

#include "platform/strings.h"

namespace media_library {
namespace {

using platform::Strings;

TEST(ClipTitle, TheDeleteQuestionNamesTheDeviceAndTimeBeforeTheFile) {
  // Knows a single uid; for another it returns nullopt, which leads to the wording without a
  // device.
  const auto nameOf = [](const QString& uid) -> std::optional<QString> {
    if (uid == "PLLANDEV000000000001") return QStringLiteral("Front door");
    return std::nullopt;
  };
  const QString time = "2026-12-13 09:05:00";
  struct Case {
    const char* fileName;
    QString date;
    QString question;
  };
  const Case cases[] = {
      {"1797066300_PLLANDEV000000000001.mp4", time,
       Strings::get("LocalVideoViewLanguage8").arg("Front door", time)},
      {"1797066300123456_PLLANDEV000000000001.mov", time,
       Strings::get("LocalVideoViewLanguage8").arg("Front door", time)},
      {"5_PLLANDEV000000000001.mp4", "other",
       Strings::get("LocalVideoViewLanguage9").arg("Front door")},
      // A recording of the live view, or a device no longer on the account: the time alone.
      {"1797066300_1.mp4", time, Strings::get("LocalVideoViewLanguage10").arg(time)},
      {"1797066300_PLGONE00000000000009.mp4", time,
       Strings::get("LocalVideoViewLanguage10").arg(time)},
      // Nothing but the file to name it by.
      {"clip.mp4", "other", Strings::get("LocalVideoViewLanguage3").replace("%@", "clip.mp4")},
      {"7_.mp4", "other", Strings::get("LocalVideoViewLanguage3").replace("%@", "7_.mp4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    LocalVideoModel clip;
    clip.fileName = c.fileName;
    clip.date = c.date;
    EXPECT_EQ(ClipTitle::deleteQuestion(clip, nameOf), c.question);
    // Looks at the expected text: a placeholder left unfilled on both sides would still compare
    // equal above.
    EXPECT_FALSE(c.question.contains("%")) << "every place filled";
  }
  EXPECT_EQ(ClipTitle::deviceUid("1797066300_PLLANDEV000000000001.mp4"), "PLLANDEV000000000001");
  // Without an underscore there is no uid part, so the result is nullopt.
  EXPECT_EQ(ClipTitle::deviceUid("1797066300.mp4"), std::nullopt);
}

}  // namespace
}  // namespace media_library
