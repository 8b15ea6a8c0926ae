#include <gtest/gtest.h>

#include "events/event_list_table_view_cell.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "ui_foundation/circle_progress_view.h"

namespace events {
namespace {

using platform::testing::waitUntil;

DeviceEventModelPtr event(int64_t type) {
  auto e = std::make_shared<DeviceEventModel>();
  e->type = type;
  e->uid = "PLNOTINREGISTRY00001";
  e->timestamp = 1797066300;
  return e;
}

TEST(EventRow, AScaledIconForAnEarlierFillNeverLandsOnTheRow) {
  EventListTableViewCell row(215);
  row.refreshUIWithModel(event(5));
  row.refreshUIWithModel(event(4));  // reused for a battery event before the icon is scaled
  EXPECT_FALSE(waitUntil([&] { return !row.originalImage().isNull(); }, 1000));
  row.refreshUIWithModel(event(5));
  ASSERT_TRUE(waitUntil([&] { return !row.originalImage().isNull(); }));
  EXPECT_EQ(row.originalImage().size(), ui::Image::named("lock_ic").toImage().size());
}

TEST(EventRow, RingAndPlayButtonFollowTheProgress) {
  EventListTableViewCell row(215);
  struct Case {
    double progress;
    bool hidden;
    bool ringShown, playShown, playSelected;
  };
  const Case cases[] = {{1.0, true, false, true, true},
                        {0.999, true, false, true, false},
                        {1.0, false, true, false, false},
                        {0.37, false, true, false, false}};
  for (const auto& c : cases) {
    row.updateProgressViewWithProgress(c.progress, c.hidden);
    EXPECT_EQ(!row.progressView()->isHidden(), c.ringShown) << c.progress << c.hidden;
    EXPECT_EQ(!row.playButton()->isHidden(), c.playShown) << c.progress << c.hidden;
    EXPECT_EQ(row.playButton()->isSelected(), c.playSelected) << c.progress << c.hidden;
  }
}

}  // namespace
}  // namespace events
