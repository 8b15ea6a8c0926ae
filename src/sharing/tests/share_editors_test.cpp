// The permission checklist, the daily window editor and the sharing rows, on their own.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTest>

#include "platform/testing/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/button.h"
#include "platform/ui/date_picker.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "sharing/share_auth_view_controller.h"
#include "sharing/share_manager_table_view_cell.h"
#include "sharing/share_permission.h"
#include "sharing/share_s_friend_table_view_cell.h"
#include "sharing/share_s_set_table_view_cell.h"
#include "sharing/share_time_view_controller.h"
#include "ui_foundation/select_time_view.h"

namespace sharing {
namespace {

using platform::testing::waitUntil;

using platform::testing::t;
// The suffix comes from the string table, so the expected texts follow whatever language is
// loaded.
QString mark() { return "(" + t("ShareSettingViewLanguage8") + ")"; }

// An editor pushed over a root screen with the shared model, as the settings screen does.
class Editors : public ::testing::Test {
 protected:
  template <class Screen>
  std::shared_ptr<Screen> open(std::shared_ptr<Screen> screen) {
    // A new navigation controller replaces the old one at each call, so every case of a loop
    // starts from a stack of one root screen.
    nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    nav->pushViewController(screen, false);
    // The tests reach for the table and the save button right away, so the view has to be loaded
    // before the screen is handed back.
    EXPECT_TRUE(waitUntil([&] { return screen->isViewLoaded(); }));
    return screen;
  }
  // The root is the one screen below an editor, so a stack of one means that the editor has gone.
  bool popped() {
    return waitUntil([&] { return nav->viewControllers().size() == 1; });
  }
  // One model serves all the editors a test opens, so each case sets the fields it relies on
  // before opening its screen.
  std::shared_ptr<ShareSetModel> model = std::make_shared<ShareSetModel>();
  std::vector<QString> handedBack;
  ui::Window window;
  std::shared_ptr<ui::NavigationController> nav;
};

// Each permission has a section of its own with a single row: 0 is See_video, 1 Replay_theater, 2
// Video_intercom and 3 Alarm_push. A tick appends the word and an untick removes it, so the list
// holds the order of the taps and not that of the sections.
TEST_F(Editors, TheChecklistWritesTheWordListOnEveryTap) {
  struct Case {
    const char* what;
    QStringList start;
    std::vector<int> taps;  // sections
    QStringList words;
  };
  // In the third case the first tap on section 1 leaves See_video and Alarm_push, and the second
  // appends Replay_theater after them. A tap on section 0 changes nothing, whether See_video is in
  // the list or not.
  const Case cases[] = {
      {"new share saved at once", {"See_video"}, {}, {"See_video"}},
      {"ticks in tap order", {"See_video"}, {3, 1}, {"See_video", "Alarm_push", "Replay_theater"}},
      {"untick and tick again moves to the end",
       {"See_video", "Replay_theater", "Alarm_push"},
       {1, 1},
       {"See_video", "Alarm_push", "Replay_theater"}},
      {"live video stays put", {"See_video"}, {0}, {"See_video"}},
      {"nor is it added", {"Alarm_push"}, {0}, {"Alarm_push"}},
      {"foreign words keep their place",
       {"Odd", "See_video"},
       {2},
       {"Odd", "See_video", "Video_intercom"}},
      {"empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    model->perArr = c.start;
    handedBack.clear();
    auto checklist = std::make_shared<ShareAuthViewController>();
    checklist->setShareSetModel(model);
    checklist->setShareAuthBlock([this](const QString& text) { handedBack.push_back(text); });
    open(checklist);
    ASSERT_EQ(checklist->dataSource().size(), 4u);
    // Checked before any tap: the ticks have to come from the words already in the model.
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(checklist->dataSource()[i].selected,
                c.start.contains(SharePermission::all()[int(i)]));
    for (int section : c.taps) checklist->didSelectRow(checklist->tableView(), {section, 0});
    EXPECT_EQ(model->perArr, c.words) << "written before any save";
    // The visible checkmark is compared with the row's data after the taps, which catches a cell
    // that was not redrawn.
    for (int section = 0; section < 4; ++section) {
      auto* cell = checklist->tableView()->cellForRow({section, 0});
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->accessoryType() == ui::TableViewCell::Accessory::Checkmark,
                checklist->dataSource()[size_t(section)].selected);
    }
    checklist->saveButton()->click();
    // Comparing the whole vector also proves that the block ran exactly once, even for an empty
    // word list.
    EXPECT_EQ(handedBack, std::vector<QString>{SharePermission::textOf(c.words)});
    EXPECT_TRUE(popped());
  }
  // The back button hands nothing back, but the taps stay in the model.
  model->perArr = {"See_video"};
  handedBack.clear();
  auto checklist = std::make_shared<ShareAuthViewController>();
  checklist->setShareSetModel(model);
  checklist->setShareAuthBlock([this](const QString& text) { handedBack.push_back(text); });
  open(checklist);
  // Section 2 appends Video_intercom to the model at once, so leaving by the back button does not
  // undo it.
  checklist->didSelectRow(checklist->tableView(), {2, 0});
  checklist->clickBaseBackButton();
  EXPECT_TRUE(popped());
  EXPECT_TRUE(handedBack.empty());
  EXPECT_EQ(model->perArr, (QStringList{"See_video", "Video_intercom"}));
}

TEST_F(Editors, TheWindowEditorMarksTheNextDayAndWritesOnlyOnSave) {
  struct Case {
    int64_t start, end;
    QString startText, endText;
  };
  // Times are minutes of the day: 1320 is 22 * 60, so "22:00", and 360 is "06:00". An end at or
  // before the start gets the mark, which includes equal times. 1440 stays "24:00" instead of
  // wrapping to "00:00", and is unmarked because it is greater than 0.
  const Case loaded[] = {
      {0, 0, "00:00", "00:00" + mark()},
      {480, 1200, "08:00", "20:00"},
      {1320, 360, "22:00", "06:00" + mark()},
      {600, 600, "10:00", "10:00" + mark()},
      {0, 1440, "00:00", "24:00"},
  };
  for (const Case& c : loaded) {
    model->starttime = c.start;
    model->endtime = c.end;
    handedBack.clear();
    auto editor = std::make_shared<ShareTimeViewController>();
    editor->setShareSetModel(model);
    editor->setReturnTimeBlock([this](const QString& text) { handedBack.push_back(text); });
    open(editor);
    EXPECT_EQ(editor->startTimeContent(), c.startText);
    EXPECT_EQ(editor->endTimeContent(), c.endText);
    // Saving without a pick has to return the loaded minutes unchanged; the mark belongs to the
    // text alone.
    editor->saveButton()->click();
    EXPECT_EQ(handedBack, std::vector<QString>{c.startText + "-" + c.endText});
    EXPECT_EQ(model->starttime, c.start);
    EXPECT_EQ(model->endtime, c.end);
    EXPECT_TRUE(popped());
  }
}

TEST_F(Editors, PicksMoveTheMarkAndACancelOnlyRecolours) {
  model->starttime = 480;
  model->endtime = 1200;
  auto editor = std::make_shared<ShareTimeViewController>();
  editor->setShareSetModel(model);
  editor->setReturnTimeBlock([this](const QString& text) { handedBack.push_back(text); });
  open(editor);
  // The picker is a single shared object, so each use waits until it is hidden again before the
  // next one begins.
  auto& picker = SelectTimeView::shareManager();
  // An ASSERT in this lambda leaves the lambda and not the test, so the checks after a failed pick
  // still run.
  auto pick = [&](int section, int hour, int minute) {
    editor->didSelectRow(editor->tableView(), {section, 0});
    ASSERT_TRUE(waitUntil([&] { return picker.isShown(); }));
    picker.datePicker()->setDate(QDateTime(QDate::currentDate(), QTime(hour, minute)));
    picker.clickButton(SelectTimeView::kConfirmTag);
    ASSERT_TRUE(waitUntil([&] { return !picker.isShown(); }));
  };
  // 21:30 is minute 1290, past the end at 1200. The end's text is rebuilt although its own minutes
  // were not picked.
  pick(0, 21, 30);  // a start after the end marks the end, which keeps its value
  EXPECT_EQ(editor->startTimeContent(), "21:30");
  EXPECT_EQ(editor->endTimeContent(), "20:00" + mark());
  EXPECT_EQ(editor->endTime(), 1200);
  // 07:00 is minute 420, before 1200 again, so the mark disappears without a new pick of the end.
  pick(0, 7, 0);
  EXPECT_EQ(editor->endTimeContent(), "20:00");
  pick(1, 7, 0);  // an end equal to the start
  EXPECT_EQ(editor->endTimeContent(), "07:00" + mark());
  EXPECT_EQ(model->starttime, 480) << "nothing written before the save";

  // A cancelled pick of the end must leave its text as it was and turn its red time black again.
  editor->tableView()->selectRow({1, 0});
  editor->didSelectRow(editor->tableView(), {1, 0});
  ASSERT_TRUE(waitUntil([&] { return picker.isShown(); }));
  picker.clickButton(SelectTimeView::kCancelTag);
  ASSERT_TRUE(waitUntil([&] { return !picker.isShown(); }));
  EXPECT_EQ(editor->endTimeContent(), "07:00" + mark());
  auto* endRow = static_cast<ShareTimeTableViewCell*>(editor->tableView()->cellForRow({1, 0}));
  ASSERT_TRUE(endRow);
  EXPECT_EQ(endRow->timeLabel()->textColor(), QColor(Qt::black));

  // Both minutes reach the model together at the save: 7 * 60 = 420 for the start and the end.
  editor->saveButton()->click();
  EXPECT_EQ(handedBack, std::vector<QString>{"07:00-07:00" + mark()});
  EXPECT_EQ(model->starttime, 420);
  EXPECT_EQ(model->endtime, 420);
}

// Keeps each report with its path and state, so a test can check how many taps arrived as well as
// what they carried.
class TapRecorder : public ShareSFriendTableViewCellDelegate {
 public:
  void didClickSelectButtonWithIndex(ui::IndexPath path, bool state) override {
    taps.emplace_back(path, state);
  }
  std::vector<std::pair<ui::IndexPath, bool>> taps;
};

TEST(ShareRows, TheFriendRowReportsTheStateAfterTheTapAndShowsTheRecord) {
  ShareSFriendTableViewCell row;
  row.resize(375, 44);
  devices::FriInfoModel chosen;
  chosen.friUserName = "anna";
  chosen.isSelected = true;
  row.refreshUIWithModel(chosen);
  EXPECT_EQ(row.nameLabel()->text(), "anna");
  EXPECT_TRUE(row.selectBtn()->isSelected());
  // The same row is filled again with the opposite values, as happens when a cell is reused: the
  // old tick and the old name must both go, even when the new name is empty.
  chosen.isSelected = false;
  chosen.friUserName = "";
  row.refreshUIWithModel(chosen);
  EXPECT_FALSE(row.selectBtn()->isSelected());
  EXPECT_EQ(row.nameLabel()->text(), "");

  // Without a delegate the picture still flips, and back.
  QTest::mouseClick(row.selectBtn(), Qt::LeftButton);
  EXPECT_TRUE(row.selectBtn()->isSelected());
  QTest::mouseClick(row.selectBtn(), Qt::LeftButton);
  EXPECT_FALSE(row.selectBtn()->isSelected());

  auto recorder = std::make_shared<TapRecorder>();
  row.setDelegate(recorder);
  row.setIndexPath({0, 3});
  // The two taps before left the button unselected, so this one has to report true, the state it
  // changes to.
  QTest::mouseClick(row.selectBtn(), Qt::LeftButton);
  QTest::mouseClick(row.iconBtn(), Qt::LeftButton);  // a picture only
  // A single record shows that the tap on the icon was not reported as a choice.
  ASSERT_EQ(recorder->taps.size(), 1u);
  EXPECT_EQ(recorder->taps[0].first, (ui::IndexPath{0, 3}));
  EXPECT_TRUE(recorder->taps[0].second);
  EXPECT_EQ(ShareSFriendTableViewCell::getString(), "ShareSFriendTableViewCell");
}

TEST(ShareRows, TheSettingsAndListRowsShowTheirTexts) {
  ShareSSetTableViewCell set;
  set.resize(375, 60);
  set.setTitle("Daily time");
  set.setContent("");
  EXPECT_EQ(set.contentLabel()->text(), "");
  // Set twice in a row to show that a new text replaces the last one instead of adding to it.
  set.setContent("08:00-20:00");
  set.setContent("09:00-17:00");
  EXPECT_EQ(set.contentLabel()->text(), "09:00-17:00");
  EXPECT_EQ(set.titleLabel()->text(), "Daily time");

  ShareManagerTableViewCell list;
  // A row that was never given a name shows the default text from the string table.
  EXPECT_EQ(list.titleLabel()->text(), platform::Strings::get("ShareSampleGroup"));
  list.resize(375, 60);
  list.show();
  // The subviews get their frames when the row is laid out, so a width above zero is the sign that
  // the geometry can be read.
  ASSERT_TRUE(waitUntil([&] { return list.iconView()->width() > 0; }));
  // The 36 high icon is centred in the 60 high row, with 12 above and below. It ends at 56, and
  // the title starts 30 further on.
  EXPECT_EQ(list.iconView()->geometry(), QRect(20, 12, 36, 36));
  EXPECT_EQ(list.titleLabel()->x(), 86);
  list.setTitleName("Anna,Ben");
  EXPECT_EQ(list.titleLabel()->text(), "Anna,Ben");
}

}  // namespace
}  // namespace sharing
