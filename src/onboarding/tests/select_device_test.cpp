/*
 * Drives the screens between the device list and the network form: the choice of device kind, the
 * first setup screen and the small views they share. A tap on a kind stores its number and title
 * in the shared registry before the matching first screen opens, and that screen passes its
 * add-or-move flag and device on to the next. The last two cases put a tips card on the window and
 * check its state and its animations.
 */
#include <QFontInfo>

#include "onboarding/ble_first_config_view_controller.h"
#include "onboarding/config_explain_view.h"
#include "onboarding/first_config_view_controller.h"
#include "onboarding/second_ap_config_view_controller.h"
#include "onboarding/select_device_view_controller.h"
#include "onboarding_stage.h"
#include "platform/strings.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace onboarding::testing {
namespace {

class SelectDevice : public OnboardingStage {
 protected:
  SelectDeviceViewController* openChoice() {
    showList();
    QTest::mouseClick(list_->addButton(), Qt::LeftButton);
    return waitForTop<SelectDeviceViewController>();
  }
};

TEST_F(SelectDevice, EachRowStoresItsKindAndTitleAndOpensItsFlow) {
  struct Case {
    int section;
    uint64_t type;
    const char* titleKey;
    bool wifi;
  };
  // The type is not the section number plus one: section 0 stores 2 and section 1 stores 1. The
  // titles follow the type, and only type 4 leads to the Bluetooth screen.
  const Case cases[] = {{0, 2, "DeviceViewLanguage44", true},
                        {1, 1, "DeviceViewLanguage43", true},
                        {2, 3, "DeviceViewLanguage45", true},
                        {3, 4, "DeviceViewLanguage48", false}};
  auto* choice = openChoice();
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->selTableView()->numberOfSections(), 4);
  auto& registry = devices::GlobalDeviceModelsManager::shareManager();
  for (const Case& c : cases) {
    choice->didSelectRow(choice->selTableView(), {c.section, 0});
    EXPECT_EQ(registry.selectedDeviceType(), c.type) << c.section;
    EXPECT_EQ(registry.selectedDeviceTypeName(), platform::Strings::get(c.titleKey));
    if (c.wifi) {
      auto* first = waitForTop<FirstConfigViewController>();
      ASSERT_TRUE(first);
      EXPECT_TRUE(first->isAddDevice());
      // No device goes along when one is being added; only a move carries a model.
      EXPECT_EQ(first->deviceModel(), nullptr);
    } else {
      auto* first = waitForTop<BLEFirstConfigViewController>();
      ASSERT_TRUE(first);
      EXPECT_TRUE(first->isAddDevice());
    }
    // The same choice screen serves all four rounds, so each round must end with it back on top.
    navigation_->popViewController(false);
    ASSERT_EQ(top(), choice);
  }
}

// "The light blinks blue" is in the face of the texts round it.
TEST_F(SelectDevice, TheExplainButtonIsInTheFaceOfItsTexts) {
  // The loader hands over a bare pointer to a view without a parent, so the test takes ownership.
  std::unique_ptr<ConfigExplainView> explain(ConfigExplainView::loadXIBWithBlock({}));
  EXPECT_EQ(QFontInfo(explain->nextButton()->font()).family(),
            QFontInfo(explain->subview3()->displayFont()).family());
}

TEST_F(SelectDevice, FirstScreenHandsItsValuesOnUnchanged) {
  showList();
  // The model stays blank because only its identity counts: the second screen must hold this very
  // object, not an equal copy.
  auto moved = std::make_shared<devices::DeviceModel>();
  auto first = std::make_shared<FirstConfigViewController>();
  first->setIsAddDevice(false);
  first->setDeviceModel(moved);
  navigation_->pushViewController(first, false);
  ASSERT_TRUE(waitForTop<FirstConfigViewController>());
  QTest::mouseClick(first->nextButton(), Qt::LeftButton);
  auto* next = waitForTop<SecondApConfigViewController>();
  ASSERT_TRUE(next);
  EXPECT_FALSE(next->isAddDevice());
  EXPECT_EQ(next->deviceModel().get(), moved.get());
  // The pill: rounded to half its height, 60 above the foot.
  EXPECT_EQ(first->nextButton()->height(), 40);
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a screen 640 high,
  // a button on rows 540 to 579 gives 640 - 579 - 1 = 60.
  EXPECT_EQ(first->height() - first->nextButton()->geometry().bottom() - 1, 60);
}

TEST_F(SelectDevice, TipsCardShowsOnceAndTheIndicatorToggles) {
  showList();
  // The card is given no window, so showList() must have put one on the screen before it.
  ConfigTipsView card;
  card.showWithTips("done");
  EXPECT_TRUE(card.isShowing());
  EXPECT_TRUE(window_->hasOverlay(&card));
  // Showing a card that is already up must not need a second hide(): the single call below has to
  // take it off the window. The wait is for the fade, as the overlay stays until that ends.
  card.showWithTips("done");
  card.hide();
  ASSERT_TRUE(platform::testing::waitUntil([&] { return !window_->hasOverlay(&card); }));
  EXPECT_EQ(card.tipsLabel()->text(), "");
  ConfigIndicatorView panel;
  panel.stopAnimating();
  EXPECT_TRUE(panel.isHidden());
  panel.startAnimating();
  // Starts are not counted either, so one stop ends two of them.
  panel.startAnimating();
  EXPECT_TRUE(panel.isAnimating());
  panel.stopAnimating();
  EXPECT_FALSE(panel.isAnimating());
  ConfigEnterView row;
  EXPECT_EQ(row.titleLabel()->width(), 60);
}

TEST_F(SelectDevice, TipsCardGrowsInAndShrinksToNothingAsItFades) {
  showList();
  ConfigTipsView card;
  struct Case {
    const char* name;
    std::function<void()> act;
    ui::Look dimmingFrom, dimmingTo, cardFrom, cardTo;
    bool onWindowAfter;
  };
  // The rounds depend on their order, since hide starts from the card that show left up. Looks are
  // alpha, then scale: the dimming only fades, while the card grows from half size on the way in
  // and shrinks to zero on the way out.
  const Case cases[] = {
      {"show", [&] { card.showWithTips("done"); }, {0, 1}, {1, 1}, {0, 0.5}, {1, 1}, true},
      {"hide", [&] { card.hide(); }, {1, 1}, {0, 1}, {1, 1}, {0, 0}, false},
  };
  const auto expectLook = [](const ui::RunningLook& run, ui::Look from, ui::Look to) {
    EXPECT_EQ(run.ms, 300);
    EXPECT_EQ(run.from.alpha, from.alpha);
    EXPECT_EQ(run.from.scale, from.scale);
    EXPECT_EQ(run.to.alpha, to.alpha);
    EXPECT_EQ(run.to.scale, to.scale);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    // Read straight after act(), while both animations are still running; once they end there is
    // nothing left to compare.
    const auto dimming = ui::runningLookAnimation(card.dimmingView());
    const auto shown = ui::runningLookAnimation(card.tipsBackView());
    ASSERT_TRUE(dimming && shown);
    expectLook(*dimming, c.dimmingFrom, c.dimmingTo);
    expectLook(*shown, c.cardFrom, c.cardTo);
    EXPECT_TRUE(window_->hasOverlay(&card)) << "on the window while it animates";
    // Jumps to the end instead of waiting 300 ms. Hiding takes the card off the window only then,
    // which is why the overlay is checked both before and after.
    ui::finishAnimations(card.dimmingView());
    ui::finishAnimations(card.tipsBackView());
    EXPECT_EQ(window_->hasOverlay(&card), c.onWindowAfter);
    EXPECT_EQ(card.tipsBackView()->isVisible(), c.onWindowAfter);
  }
  EXPECT_TRUE(card.isHidden());
  EXPECT_EQ(card.tipsLabel()->text(), "");
}

}  // namespace
}  // namespace onboarding::testing
