/*
 * Checks a single friend row without a screen or a cloud. One test feeds it flag combinations and
 * reads back its button and icon; the other clicks the button and records which delegate operation
 * answers, and with which index.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "friends/friend_manager_table_view_cell.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace friends {
namespace {

// Records a tap only when it also returns true, so the list shows who handled the tap, not who was
// merely asked.
struct Taps : FriendManagerTableViewCellDelegate {
  bool answersDelete = true;
  bool answersAdd = true;
  std::vector<std::pair<char, int64_t>> seen;
  bool didClickDeleteButtonWithIndex(int64_t index) override {
    if (answersDelete) seen.push_back({'d', index});
    return answersDelete;
  }
  bool didClickAddButtonWithIndex(int64_t index) override {
    if (answersAdd) seen.push_back({'a', index});
    return answersAdd;
  }
};

TEST(FriendRow, ButtonAndIconFollowEditModeAndFlags) {
  struct Case {
    bool allowEditing, isFriend, isReqAdd;
    bool shown, deleteFace, iconEnabled;
  };
  // Inputs come first, expectations second. The button shows in edit mode or when both flags are
  // equal, it has the delete face in edit mode or for a friend, and the icon is enabled just for
  // friends.
  const Case cases[] = {
      {false, false, false, true, false, false},  // received request: accept face
      {false, false, true, false, false, false},  // sent request: no button
      {false, true, false, false, true, true},    // friend: no button
      {false, true, true, true, true, true},      // both flags: delete face
      {true, false, false, true, true, false},   {true, false, true, true, true, false},
      {true, true, false, true, true, true},     {true, true, true, true, true, true},
  };
  // One cell serves all cases, so each must fully overwrite the state left by the one before, as a
  // reused table row does.
  FriendManagerTableViewCell cell;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.allowEditing << c.isFriend << c.isReqAdd);
    devices::FriInfoModel model;
    model.friUserName = "ann";
    model.isFriend = c.isFriend;
    model.isReqAdd = c.isReqAdd;
    cell.setAllowEditing(c.allowEditing);
    cell.refreshUIWithModel(model);
    EXPECT_EQ(!cell.editBtn()->isHidden(), c.shown);
    EXPECT_EQ(cell.editBtn()->isSelected(), c.deleteFace);
    EXPECT_EQ(cell.iconBtn()->isEnabled(), c.iconEnabled);
    EXPECT_EQ(cell.nameLabel()->text(), "ann");
  }
  EXPECT_EQ(FriendManagerTableViewCell::getString(), "FriendManagerTableViewCell");
}

TEST(FriendRow, TapsReachTheOperationTheDelegateAnswers) {
  struct Case {
    bool deleteFace, answersDelete, answersAdd;
    std::vector<std::pair<char, int64_t>> expected;
  };
  // This is 8589934595, which would arrive as 3 if the index were cut to 32 bits on its way.
  const int64_t index = (int64_t(1) << 33) + 3;
  // With the delete face the delete is offered first and the add only if that returns false; with
  // the accept face just the add is offered.
  const Case cases[] = {
      {true, true, true, {{'d', index}}},
      {false, true, true, {{'a', index}}},
      {true, false, true, {{'a', index}}},  // the add-friend screen answers only the add
      {true, false, false, {}},
      {false, false, false, {}},
  };
  for (const auto& c : cases) {
    auto taps = std::make_shared<Taps>();
    taps->answersDelete = c.answersDelete;
    taps->answersAdd = c.answersAdd;
    FriendManagerTableViewCell cell;
    cell.setDelegate(taps);
    cell.setIndex(index);
    cell.setAllowEditing(c.deleteFace);
    // The default model leaves the face to edit mode alone.
    cell.refreshUIWithModel({});
    cell.editBtn()->click();
    EXPECT_EQ(taps->seen, c.expected);
  }
  // A delegate gone: nothing.
  FriendManagerTableViewCell cell;
  cell.setDelegate(std::make_shared<Taps>());
  cell.refreshUIWithModel({});
  // There is nothing to compare: the test passes if the click returns without a crash.
  cell.editBtn()->click();
}

}  // namespace
}  // namespace friends
