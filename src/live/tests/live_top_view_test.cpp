/*
 * Puts a 375 by 30 bar through its readings and checks its three parts: the battery gauge, the
 * link-state dot and the speed label. A refresh may be called from any thread and its effect lands
 * through the main queue, so the tests drain that queue before they look at a view. Each test gets
 * a new bar, but the count behind the battery request is shared by all bars and outlives them.
 */
#include "live/live_top_view.h"

#include <gtest/gtest.h>

#include <QColor>
#include <thread>
#include <vector>

#include "platform/testing/wait.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace live {
namespace {

using platform::testing::drainMainQueue;

// A bar of the live screen's size.
struct TopBar : ::testing::Test {
  TopBar() {
    bar.resize(375, 30);
    bar.show();
  }
  // A failed drain ends this helper and not the test that called it, so the checks after it still
  // run and may fail too.
  void read(std::vector<uint8_t> payload) {
    bar.refreshElectricQuantity(payload);
    ASSERT_TRUE(drainMainQueue());
  }
  // Both parts must be shown, so one of them alone counts as no gauge. Visibility is asked
  // relative to the bar, so the window's own state plays no part.
  bool gaugeShown() const {
    return bar.batBgImageView()->isVisibleTo(&bar) && bar.batValueView()->isVisibleTo(&bar);
  }
  LiveTopView bar;
};

TEST_F(TopBar, LaysItsPartsOutFromTheLeft) {
  // Parts stand 10 px apart: the frame ends at 10 + 24 = 34, the dot starts at 44 and ends at 49,
  // the label starts at 59. The frame's top is (30 - 12) / 2 = 9.
  EXPECT_EQ(bar.batBgImageView()->geometry(), QRect(10, 9, 24, 12));
  EXPECT_DOUBLE_EQ(bar.batViewWidth(), 22);
  EXPECT_EQ(bar.p2pNetTypeColorLabel()->geometry(), QRect(44, 12, 5, 5));
  const QRect speed = bar.speedLabel()->geometry();
  EXPECT_EQ(speed.left(), 59);
  // QRect::right() is left + width - 1, so 374 is the last column of a 375 px bar.
  EXPECT_EQ(speed.right(), 374);
  EXPECT_NEAR(speed.center().y(), 15, 1);  // centred in the bar
  EXPECT_FALSE(gaugeShown());              // until the first reading
}

TEST_F(TopBar, DrawsTheSpeedAtItsWholeTwelvePointFont) {
  bar.refreshSpeedLabel(QStringLiteral("v:1234.56kB/s"), QStringLiteral("a:12.34kB/s"));
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(bar.speedLabel()->displayFont().pixelSize(), 12);
}

TEST_F(TopBar, ShowsEachBatteryReading) {
  struct Case {
    std::vector<uint8_t> payload;
    bool charging;
    QColor level;
    double share;  // of the full level bar
  };
  // One bar takes the cases in turn, so 20 after the charging byte also proves that the highlight
  // is undone. 20 and 21 are the two sides of the red limit, and the last case shows that bytes
  // after the first are ignored.
  const Case cases[] = {
      {{0xff}, true, Qt::transparent, 1},  // -1: charging
      {{20}, false, Qt::red, 0.2},
      {{21}, false, Qt::green, 0.21},
      {{static_cast<uint8_t>(-50)}, false, Qt::green, 0.5},
      {{150}, false, Qt::green, 1.06},  // the byte -106: 106 %, not clamped
      {{21, 7}, false, Qt::green, 0.21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<int8_t>(c.payload[0])));
    read(c.payload);
    EXPECT_TRUE(gaugeShown());
    EXPECT_EQ(bar.isBatteryHighlighted(), c.charging);
    EXPECT_EQ(bar.batValueView()->backgroundColor(), c.level);
    // Half a pixel leaves room for rounding and no more: 22 * 0.21 = 4.62 must become 5, as 4
    // would be 0.62 off.
    EXPECT_NEAR(bar.batValueView()->width(), bar.batViewWidth() * c.share, 0.5);
  }
}

// An empty payload has no first byte to read. It must neither bring up a hidden gauge nor count as
// a level of 0.
TEST_F(TopBar, AnEmptyReplyLeavesTheGaugeAsItIs) {
  read({});
  EXPECT_FALSE(gaugeShown());
  read({20});
  read({});
  EXPECT_TRUE(gaugeShown());
  EXPECT_EQ(bar.batValueView()->backgroundColor(), QColor(Qt::red));
  EXPECT_NEAR(bar.batValueView()->width(), bar.batViewWidth() * 0.2, 0.5);
}

TEST_F(TopBar, ColoursTheDotByTheLinkState) {
  // 3 and -1 stand for the states without a colour of their own: they clear the dot.
  const std::pair<int32_t, QColor> cases[] = {
      {10086, Qt::black}, {10087, QColor(128, 128, 128)}, {0, Qt::red},          {1, Qt::blue},
      {2, Qt::green},     {3, Qt::transparent},           {-1, Qt::transparent},
  };
  for (const auto& [state, colour] : cases) {
    SCOPED_TRACE(state);
    bar.refreshNetTypeColorLabel(1);  // a colour that each case must replace
    bar.refreshNetTypeColorLabel(state);
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(bar.p2pNetTypeColorLabel()->backgroundColor(), colour);
  }
}

TEST_F(TopBar, RefreshesFromAnotherThreadLandOnMain) {
  std::thread worker([&] {
    bar.refreshSpeedLabel(QStringLiteral("v:12.50kB/s"), QStringLiteral("a:1.00kB/s"));
    bar.refreshNetTypeColorLabel(2);
    // This byte is gone before the queue is drained, so the bar must have read it by the time the
    // call returns.
    const uint8_t level = 64;
    bar.refreshElectricQuantity({&level, 1});
  });
  worker.join();
  EXPECT_EQ(bar.speedLabel()->text(), QString());  // nothing touched the views off main
  ASSERT_TRUE(drainMainQueue());
  EXPECT_EQ(bar.speedLabel()->text(), QStringLiteral("v:12.50kB/s    a:1.00kB/s"));
  EXPECT_EQ(bar.p2pNetTypeColorLabel()->backgroundColor(), QColor(Qt::green));
  EXPECT_TRUE(gaugeShown());
}

TEST_F(TopBar, RecoverGoesBackToTheFirstLookAfterEarlierRefreshes) {
  read({0xff});
  bar.refreshSpeedLabel(QStringLiteral("v:1.00kB/s"), QStringLiteral("a:1.00kB/s"));
  bar.refreshNetTypeColorLabel(0);
  // No drain comes between the refreshes and this call, so the reset must also win over work they
  // may still have queued.
  bar.recoverUI();
  ASSERT_TRUE(drainMainQueue());
  EXPECT_FALSE(gaugeShown());
  EXPECT_FALSE(bar.isBatteryHighlighted());
  EXPECT_EQ(bar.speedLabel()->text(), QString());
  EXPECT_EQ(bar.p2pNetTypeColorLabel()->backgroundColor(), QColor(Qt::transparent));
  EXPECT_EQ(bar.batValueView()->backgroundColor(), QColor(Qt::green));
  EXPECT_NEAR(bar.batValueView()->width(), bar.batViewWidth(), 0.5);
}

TEST_F(TopBar, AsksForTheBatteryOnEvery41stReadAcrossBars) {
  // The counter is shared by every bar: run it to a reset first.
  while (bar.isSendBatteryInstruction()) {
  }
  // The loop above ends on a false answer, so the flag is set again before the count begins.
  bar.setIsSendBatteryInstruction(true);
  LiveTopView other;
  other.setIsSendBatteryInstruction(true);
  for (int read = 1; read <= 40; ++read) {
    SCOPED_TRACE(read);
    // Odd reads ask one bar and even reads the other, 20 each. Neither gets near 41 alone, so the
    // false on the next read can come from a shared count only.
    ASSERT_TRUE(read % 2 ? bar.isSendBatteryInstruction() : other.isSendBatteryInstruction());
  }
  EXPECT_FALSE(bar.isSendBatteryInstruction());
  EXPECT_TRUE(other.isSendBatteryInstruction());  // its own flag stays set
}

}  // namespace
}  // namespace live
