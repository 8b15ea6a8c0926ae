#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "settings/set_base_view_controller.h"
#include "settings/set_record1_view_controller.h"
#include "settings_world.h"

namespace settings {
namespace {

using platform::Strings;
using platform::testing::waitUntil;
using namespace settings::testing;

// Takes the mode; the test answers for the device.
struct ModeTaker : SetRecordViewControllerDelegate {
  std::vector<int> modes;
  std::function<void(int)> answer;
  bool setRecordModeWithMode(int mode, std::function<void(int)> completion) override {
    modes.push_back(mode);
    // The completion is kept, not called, so the screen goes on waiting until the test answers;
    // the next save replaces it.
    answer = std::move(completion);
    return true;
  }
};

class RecordModeButtons : public ScreenTest {
 protected:
  std::shared_ptr<SetRecord1ViewController> open(int mode) {
    auto screen = std::make_shared<SetRecord1ViewController>(timeOuts_);
    screen->setRecordMode(mode);
    screen->setDelagate(taker_);
    screen->setCompletionBlock([this](const QString& text) { completions_.push_back(text); });
    nav_->pushViewController(screen, false);
    EXPECT_TRUE(waitUntil([&] { return screen->isViewLoaded(); }));
    return screen;
  }
  static std::vector<uint64_t> states(const SetRecord1ViewController& s) {
    return {s.buttonView(20)->buttonState(), s.buttonView(21)->buttonState(),
            s.buttonView(22)->buttonState()};
  }

  // Held by the fixture, so the delegate outlives the screens that open and close during a test.
  std::shared_ptr<ModeTaker> taker_ = std::make_shared<ModeTaker>();
  std::vector<QString> completions_;
};

TEST_F(RecordModeButtons, ModesAndTapsSetTheButtons) {
  // Button 21 counts 2 and button 22 counts 1, and a tap switches that part on (state 1) or off
  // (state 2). From 0, taps on 21 and 22 give 2 and then 3; from 3 the same taps give 1 and then
  // 0. Button 20 clears both, and a second tap on it changes nothing. Mode 5 matches no button, so
  // their states stay 0.
  const struct {
    int start;
    std::vector<int> taps;
    int mode;
    std::vector<uint64_t> states;
  } cases[] = {
      {0, {}, 0, {0, 2, 2}},   {1, {}, 1, {2, 2, 1}},       {2, {}, 2, {2, 1, 2}},
      {3, {}, 3, {2, 1, 1}},   {0, {21, 22}, 3, {2, 1, 1}}, {3, {21, 22}, 0, {0, 2, 2}},
      {3, {20}, 0, {0, 2, 2}}, {3, {20, 20}, 0, {0, 2, 2}}, {0, {22}, 1, {2, 2, 1}},
      {5, {}, 5, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto screen = open(c.start);
    for (int tag : c.taps) screen->buttonView(tag)->clickButton();
    EXPECT_EQ(screen->recordMode(), c.mode) << c.start;
    EXPECT_EQ(states(*screen), c.states) << c.start;
    nav_->popViewController(false);
  }
  auto screen = open(5);
  for (int tag : {20, 21, 22}) EXPECT_EQ(screen->buttonView(tag)->imageName(), "ic_rec_off");
  screen->buttonView(21)->modifyRecordButtonState(7);
  EXPECT_EQ(screen->buttonView(21)->buttonState(), 7u);
  EXPECT_EQ(screen->buttonView(21)->imageName(), "ic_rec_off")
      << "an unknown state keeps its picture";
}

TEST_F(RecordModeButtons, SaveWaitsForTheDevicesResult) {
  // Not applied: a tip, and the screen stays.
  auto screen = open(2);
  screen->clickSaveButton();
  ASSERT_EQ(taker_->modes, std::vector<int>{2});
  EXPECT_EQ(timeOuts_->ms(screen.get()), 10000);
  taker_->answer(0);
  EXPECT_TRUE(waitForTip("RecordSettingLanguage6"));
  // The answer has to cancel the time-out, or its tip would follow later for a save that has
  // already ended.
  EXPECT_FALSE(timeOuts_->pending(screen.get()));
  EXPECT_EQ(nav_->topViewController(), screen.get());
  dismissTips();

  // No answer in time: a tip; a late answer still closes the screen, on another thread too.
  screen->clickSaveButton();
  timeOuts_->fire(screen.get());
  EXPECT_TRUE(waitForTip("RecordSettingLanguage9"));
  dismissTips();
  // The thread gets its own copy of the completion, and join makes sure the call is over before
  // the wait. The wait then runs the main loop, where the screen closes.
  std::thread([answer = taker_->answer] { answer(1); }).join();
  EXPECT_TRUE(waitUntil([&] { return nav_->topViewController() == list_.get(); }));
  // One entry after three answers or time-outs: the two tries that did not succeed must not have
  // called the block.
  EXPECT_EQ(completions_, std::vector<QString>{Strings::get("RecordSettingLanguage3")});
  EXPECT_TRUE(waitForTip("RecordSettingLanguage8"));
  dismissTips();

  // A mode the buttons never showed goes out as it is; its text is empty.
  const struct {
    int mode;
    QString text;
  } cases[] = {{0, Strings::get("RecordSettingLanguage4")},
               {1, Strings::get("RecordSettingLanguage2")},
               {3, ""},
               {5, ""}};
  for (const auto& c : cases) {
    // The texts add up over the saves, so the list is emptied for the comparison with a single
    // entry.
    completions_.clear();
    screen = open(c.mode);
    screen->clickSaveButton();
    EXPECT_EQ(taker_->modes.back(), c.mode);
    taker_->answer(1);
    EXPECT_TRUE(waitUntil([&] { return nav_->topViewController() == list_.get(); }));
    EXPECT_EQ(completions_, std::vector<QString>{c.text}) << c.mode;
    dismissTips();
  }
}

class SettingsSheet : public ScreenTest {};

TEST_F(SettingsSheet, CancelRunsTheBlockOrDismissesAndTheTitleShowsOnceLoaded) {
  auto sheet = std::make_shared<SetBaseViewController>();
  sheet->setTitle("before load");
  int cancels = 0;
  sheet->setCancelBlock([&] { ++cancels; });
  list_->presentViewController(sheet, false);
  ASSERT_TRUE(waitUntil([&] { return sheet->isViewLoaded(); }));
  // The first title came before the label existed, so the sheet needs setTitle again once its view
  // is loaded.
  EXPECT_EQ(sheet->titleLabel()->text(), "") << "a title set before loading is not shown";
  sheet->setTitle("Sheet");
  EXPECT_EQ(sheet->titleLabel()->text(), "Sheet");
  EXPECT_EQ(sheet->title(), "") << "the controller's own title is not changed";

  sheet->cancelButton()->click();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(list_->presentedViewController(), sheet.get()) << "the block decides";

  // An empty block brings back the default, so Cancel now dismisses the sheet itself.
  sheet->setCancelBlock({});
  sheet->cancelButton()->click();
  EXPECT_TRUE(waitUntil([&] { return !list_->presentedViewController(); }));
}

}  // namespace
}  // namespace settings
