// The whole app on the X display against the simulated world, used with the keyboard alone:
// every key goes to the window as the display's own would, no mouse event is sent.
#include <cmath>

#include "app_at_keyboard.h"
#include "live/time_line_view.h"

namespace {

using namespace app_testing;

class KeyboardWalk : public AppAtKeyboard {};

TEST_F(KeyboardWalk, SignsInWatchesOpensSettingsKeysAClipAndTheMeTabAndTakesRings) {
  // Signed out, the sign-in screen has the keys in its name field; Enter goes on to the
  // password, and Enter there signs in.
  ASSERT_TRUE(waitFor<account::LoginViewController>());
  type(devsim::CloudAccounts::kDemoUser);
  key(Qt::Key_Return);
  type(devsim::CloudAccounts::kDemoPassword);
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  ASSERT_TRUE(waitUntil([&] { return row(kFrontDoor) && row(kGardenGate); }));

  // The front door's row: Enter opens its live view as a tap on its picture does; Escape goes
  // back with the keys on the row again.
  ASSERT_TRUE(tabTo([&] { return row(kFrontDoor); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(livePicture());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == row(kFrontDoor); }));

  // Its settings from its name bar, and back.
  ASSERT_TRUE(tabTo([&] { return row(kFrontDoor)->settingButton(); }));
  key(Qt::Key_Return);
  auto* settings = waitFor<settings::SetViewController>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->deviceModel()->uuid, kFrontDoor);
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // The garden gate lock's settings, and its keys from the lock keys row.
  ASSERT_TRUE(openLockKeys());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<settings::SetViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // Ctrl+2: the Messages tab. The first event with a clip: its play button downloads the clip,
  // pressed again it plays it, and Escape leaves the player.
  auto events = openMessages();
  ASSERT_TRUE(events);
  ASSERT_TRUE(playFirstClip(events));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<events::AlarmLogManagerViewController>());

  // Ctrl+3: the Me tab; Ctrl+1 back to the devices.
  key(Qt::Key_3, Qt::ControlModifier);
  ASSERT_TRUE(waitFor<profile::MyViewController>());
  key(Qt::Key_1, Qt::ControlModifier);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // A ring holds the keys: Enter answers it with the front door's live view, which Escape
  // leaves; the next ring Escape declines, and the list stays.
  ASSERT_TRUE(waitUntil([&] {
    return !world->pushTokens().bindingOf(devsim::CloudAccounts::kDemoUser).voip.empty();
  }));
  ASSERT_FALSE(world->presses().press(kFrontDoor).empty());
  ASSERT_TRUE(waitUntil([&] { return ringPanel() != nullptr; }));
  key(Qt::Key_Return);
  auto* live = livePicture();
  ASSERT_TRUE(live);
  EXPECT_FALSE(ringPanel());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  ASSERT_FALSE(world->presses().press(kFrontDoor).empty());
  ASSERT_TRUE(waitUntil([&] { return ringPanel() != nullptr; }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !ringPanel(); }));
  EXPECT_TRUE(inFront<devices::ViewController>());
}

// Tab reaches only what the user sees: every row of the long device list, round after round
// in both directions, and, with the history panel up over the live view, none of the live
// view's own buttons behind it.
TEST_F(KeyboardWalk, TabReachesEveryRowOfTheListAndNothingBehindThePanel) {
  signIn();
  const auto rows = list()->dataSource().size();
  ASSERT_GE(rows, 5u) << "a list longer than the window";
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
    std::vector<int> reached;
    for (size_t i = 0; i < 8 * rows; ++i) {
      key(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
      if (auto* row = qobject_cast<devices::DeviceTableViewCell*>(focus())) {
        reached.push_back(row->index());
        const QPoint top = row->mapTo(&window(), QPoint());
        EXPECT_TRUE(window().rect().contains(QRect(top, row->size()).center())) << "out of sight";
      }
    }
    // Two rounds and more, each through every row in order, wrapping round at the ends.
    ASSERT_GE(reached.size(), 2 * rows);
    const int n = int(rows);
    for (size_t i = 1; i < reached.size(); ++i)
      EXPECT_EQ(reached[i], (reached[i - 1] + (forward ? 1 : n - 1)) % n) << "stop " << i;
  }

  auto* live = openLive(kFrontDoor);
  ASSERT_TRUE(live);
  ASSERT_TRUE(tabTo([&] { return live->bottomView()->button(); }));
  key(Qt::Key_Return);
  auto* panel = live->historyPlaybackView();
  // Up once the live view names it.
  ASSERT_TRUE(
      waitUntil([&] { return live->title() == platform::Strings::get("LiveViewLanguage4"); }));
  const QList<QWidget*> round = tabRound();
  EXPECT_TRUE(round.contains(panel->previousDayButton())) << "the panel's own controls";
  for (QWidget* stop : round) {
    EXPECT_FALSE(live->functionView()->isAncestorOf(stop))
        << "a button behind the panel took the keys: " << stop->metaObject()->className();
    EXPECT_NE(stop, live->bottomView()->button());
  }
  // Escape closes the panel (once the day's tip went), and the live view's buttons are back.
  ASSERT_TRUE(waitUntil([&] { return window().overlays().isEmpty(); }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return panel->isHidden(); }));
  EXPECT_TRUE(tabTo(liveButton(live, live::LiveFuncButtonTypeRecord)));
}

// The history time line by keys: Tab reaches it with its ring, - scales it as a pinch does, and
// Right moves the selected second a mark step on and seeks there, as a drag's end does.
TEST_F(KeyboardWalk, TheHistoryTimeLineScalesAndSeeksByKeys) {
  signIn();
  auto* live = openLive(kFrontDoor);
  ASSERT_TRUE(live);
  ASSERT_TRUE(tabTo([&] { return live->bottomView()->button(); }));
  key(Qt::Key_Return);
  auto* panel = live->historyPlaybackView();
  // The day before always has recordings; the play button plays from the time line's cursor.
  ASSERT_TRUE(tabTo([&] { return panel->previousDayButton(); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    return panel->selectedDate() != panel->getCurrentTime() && panel->playBtn()->isEnabled();
  }));
  ASSERT_TRUE(tabTo([&] { return panel->playBtn(); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    return live->playbackState() == live::LiveRoomViewController::kPlaybackPlaying &&
           panel->isPlaySelected() && live->playbackLastTime() > 0;
  }));

  live::TimeLineView* line = panel->timeLineView();
  ASSERT_TRUE(tabTo([&] { return line; }));
  EXPECT_TRUE(ringed(line));
  const double finest = line->secTimeScale();
  key(Qt::Key_Minus);
  EXPECT_NEAR(line->secTimeScale(), finest * std::pow(1.0015, -120), finest * 1e-9);
  for (int i = 0; i < 20 && line->markStep() != 600; ++i) key(Qt::Key_Minus);
  ASSERT_EQ(line->markStep(), 600);

  const int from = line->selectedTime();
  key(Qt::Key_Right);
  // Played again from ten minutes on, the first recording's frames past.
  ASSERT_TRUE(waitUntil([&] { return live->playbackLastTime() >= uint64_t(from + 600 - 5); }));
  EXPECT_TRUE(waitUntil([&] { return panel->isPlaySelected(); }));
  EXPECT_EQ(focus(), line);
}

// The focus is where the next key belongs: on the password, emptied, after a refused sign-in; on
// Record while it records; back on Unlock after the door opened; in the field of each step of
// the password change; and Enter in a key's name field presses its OK.
TEST_F(KeyboardWalk, TheFocusIsWhereTheNextKeyBelongs) {
  auto* signIn = waitFor<account::LoginViewController>();
  ASSERT_TRUE(signIn);
  type(devsim::CloudAccounts::kDemoUser);
  key(Qt::Key_Return);
  type("wrong_password");
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return tipShows(platform::Strings::get("LoginViewLanguage7")); }));
  ui::TextField* password = signIn->pwTF()->textField();
  EXPECT_EQ(focus(), password);
  EXPECT_TRUE(password->text().isEmpty());
  // Still there once the tip went; the right password is typed straight in.
  ASSERT_TRUE(waitUntil([&] { return window().overlays().isEmpty(); }));
  EXPECT_EQ(focus(), password);
  type(devsim::CloudAccounts::kDemoPassword);
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  ASSERT_TRUE(waitUntil([&] { return row(kFrontDoor) && row(kGardenGate); }));

  // Record, and Record again: the keys stay on it through the recording.
  auto* live = openLive(kFrontDoor);
  ASSERT_TRUE(live);
  const auto record = liveButton(live, live::LiveFuncButtonTypeRecord);
  ASSERT_TRUE(tabTo(record));
  // The recorder opens once it has had a key frame; until then Enter leaves the button off.
  ASSERT_TRUE(waitUntil([&] {
    if (focus() != record()) return true;  // lost: seen below
    if (record()->isEnabled() && !record()->isSelected() && !live->isRecordLampShown())
      key(Qt::Key_Return);
    return live->isRecordLampShown();
  }));
  EXPECT_EQ(focus(), record());
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !live->isRecordLampShown(); }));
  EXPECT_EQ(focus(), record());
  EXPECT_TRUE(inFront<live::LiveRoomViewController>()) << "Enter left the live view";
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // Unlock, OK: the door opens and the keys are back on Unlock.
  auto* gate = openLive(kGardenGate);
  ASSERT_TRUE(gate);
  const auto unlock = liveButton(gate, live::LiveFuncButtonTypeUnlock);
  ASSERT_TRUE(tabTo(unlock));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return tipShows(platform::Strings::get("LiveViewLanguage7")); }));
  EXPECT_EQ(focus(), unlock());
  ASSERT_TRUE(waitUntil([&] { return window().overlays().isEmpty(); }));
  EXPECT_EQ(focus(), unlock());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // A key's new name: Enter in its field presses OK.
  auto* keys = openLockKeys();
  ASSERT_TRUE(keys);
  ASSERT_TRUE(waitUntil([&] { return keys->tableView()->cellForRow({0, 0}) != nullptr; }));
  const uint16_t renamed = keys->dataSource().front().userID;
  ASSERT_TRUE(tabTo([&] { return keys->tableView()->cellForRow({0, 0}); }));
  key(Qt::Key_Return);
  auto* rename = waitFor<lock_keys::KeyRenameViewController>();
  ASSERT_TRUE(rename);
  EXPECT_TRUE(qobject_cast<ui::TextField*>(focus()));
  type("Back door");
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<lock_keys::KeysManagerController>());
  for (const auto& k : keys->dataSource()) {
    if (k.userID != renamed) continue;
    EXPECT_EQ(k.userName, "Back door");
  }
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<settings::SetViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // The password change: each step opens with its field focused.
  key(Qt::Key_3, Qt::ControlModifier);
  auto* me = waitFor<profile::MyViewController>();
  ASSERT_TRUE(me);
  ASSERT_TRUE(tabTo([&] { return me->headerBand(); }));
  key(Qt::Key_Return);
  auto* info = waitFor<profile::UserInfo1ViewController>();
  ASSERT_TRUE(info);
  const auto passwordRow =
      info->dataSource().indexOf(platform::Strings::get("UserInfoViewLanguage4"));
  ASSERT_GE(passwordRow, 0);
  ASSERT_TRUE(tabTo([&] { return info->tableView()->cellForRow({int(passwordRow), 0}); }));
  key(Qt::Key_Return);
  auto* change = waitFor<profile::ModifyPasswordViewController>();
  ASSERT_TRUE(change);
  const struct {
    const char* title;
    const char* typed;
  } steps[] = {{"ModifyPWDViewLanguage4", devsim::CloudAccounts::kDemoPassword},
               {"ModifyPWDViewLanguage7", "porchlight9"},
               {"ModifyPWDViewLanguage9", "porchlight9"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.title);
    ASSERT_TRUE(waitUntil([&] {
      return change->textField()->placeholderText() == platform::Strings::get(step.title) &&
             focus() == change->textField();
    }));
    type(step.typed);
    key(Qt::Key_Return);
  }
  // Changed: the screen goes after its tip.
  EXPECT_TRUE(waitFor<profile::UserInfo1ViewController>());
  EXPECT_EQ(world->accounts().find(devsim::CloudAccounts::kDemoUser)->password, "porchlight9");
}

// Every pop-up the walk meets takes Escape as its cancel and Enter as its default: the add-key
// chooser, the key-added question, the lock's push alert (which shows what happened) and the
// library's delete prompt.
TEST_F(KeyboardWalk, PopUpsTakeEscapeAsTheirCancelAndEnterAsTheirDefault) {
  signIn();
  ASSERT_TRUE(waitUntil([&] {
    return !world->pushTokens().bindingOf(devsim::CloudAccounts::kDemoUser).remote.empty();
  }));

  // The lock's push over the list: its event's text under the lock's name. Escape leaves it
  // there; Enter, on a second one, goes to the events.
  const auto lockPush = [&] {
    const QJsonObject push{
        {"type", 5},
        {"uid", kGardenGate},
        {"other", QString::fromStdString(devsim::CloudEvents::lockRecord("10", "01", 3))}};
    return world->push(devsim::CloudAccounts::kDemoUser, "remote",
                       QJsonDocument(push).toJson(QJsonDocument::Compact).toStdString());
  };
  ASSERT_TRUE(lockPush());
  ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
  EXPECT_EQ(alertInFront()->title(), "Garden gate lock");
  EXPECT_EQ(alertInFront()->message(), DoorLockEventTexts::doorLockType5Message(0x10, 1));
  EXPECT_FALSE(alertInFront()->message().isEmpty());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  ASSERT_TRUE(lockPush());
  ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<events::AlarmLogManagerViewController>());
  key(Qt::Key_1, Qt::ControlModifier);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // The lock's keys: the add-key chooser, Escape and Enter.
  auto* keys = openLockKeys();
  ASSERT_TRUE(keys);
  // The lock's keys are read one by one.
  const size_t before = world->lockKeys().users().size();
  ASSERT_TRUE(waitUntil([&] { return keys->dataSource().size() == before; }));
  ASSERT_TRUE(tabTo([&] { return keys->addButton(); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return overlayInFront<lock_keys::AddKeyView>() != nullptr; }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !keys->addKeyView()->isShowing(); }));
  EXPECT_EQ(focus(), keys->addButton()) << "the keys are back where they were";
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return overlayInFront<lock_keys::AddKeyView>() != nullptr; }));
  key(Qt::Key_Return);  // OK: a key enrolled at the lock
  // Enrolled, the lock tells of its new key: the question over the key list, and the lock's
  // push alert. Escape answers the question "not now".
  ASSERT_TRUE(
      waitUntil([&] { return overlayInFront<lock_keys::AddKeyView>() == keys->alertTipsView(); }));
  EXPECT_EQ(keys->dataSource().size(), before + 1);
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !keys->alertTipsView()->isShowing(); }));
  EXPECT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
  EXPECT_FALSE(alertInFront()->message().isEmpty()) << "the push alert says what happened";
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<lock_keys::KeysManagerController>());
  // Another key; Enter on the question opens its name.
  ASSERT_TRUE(tabTo([&] { return keys->addButton(); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return overlayInFront<lock_keys::AddKeyView>() != nullptr; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(
      waitUntil([&] { return overlayInFront<lock_keys::AddKeyView>() == keys->alertTipsView(); }));
  EXPECT_EQ(focus(), keys->alertTipsView()->rightButton()) << "the question's answer has the keys";
  // The lock's push alert comes under the question, which keeps the keys.
  ASSERT_TRUE(waitUntil(
      [&] { return qobject_cast<ui::AlertController*>(window().visibleViewController()); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
  key(Qt::Key_Escape);
  // The name screen Enter opened, once the alert over it went.
  ASSERT_TRUE(waitFor<lock_keys::KeyRenameViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<lock_keys::KeysManagerController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<settings::SetViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // A clip of the front door for the library, recorded by keys.
  auto* live = openLive(kFrontDoor);
  ASSERT_TRUE(live);
  ASSERT_TRUE(recordClips(live, 1));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // The library's delete prompt: Escape keeps the clip, Enter deletes it.
  auto library = openLibrary();
  ASSERT_TRUE(library);
  const QDir clips(QDir(platform::Paths::documents()).filePath("recVideo"));
  const auto stored = [&] { return clips.entryList({"*.mp4"}, QDir::Files).size(); };
  const auto clipsBefore = stored();
  ASSERT_GT(clipsBefore, 0);
  const auto deleteButton = firstClipDelete(library);
  for (const Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return}) {
    ASSERT_TRUE(tabTo(deleteButton));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
    EXPECT_EQ(alertInFront()->title(), platform::Strings::get("LocalVideoViewLanguage2"));
    key(answer);
    ASSERT_TRUE(waitUntil([&] { return !library->presentedViewController(); }));
    EXPECT_EQ(stored(), answer == Qt::Key_Escape ? clipsBefore : clipsBefore - 1);
  }
}

// Lists work by keys: an event row the keys reach shows its ring over its picture and Enter
// opens its snapshot as a tap on the picture does; the Me tab's header is a stop that opens the
// user's information; the Menu key opens a device row's menu, as a right click does.
TEST_F(KeyboardWalk, ListsWorkByKeys) {
  signIn();

  auto events = openMessages();
  ASSERT_TRUE(events);
  const std::optional<ui::IndexPath> found = firstSnapshot(events);
  ASSERT_TRUE(found);
  const ui::IndexPath shot = *found;
  ASSERT_TRUE(tabTo([&] { return events->cellAt(shot); }));
  auto* eventRow = events->cellAt(shot);
  EXPECT_TRUE(ringed(eventRow));
  // The row itself still shows, its picture (or the picture's placeholder), not a blank card.
  const QImage seen = window().grab().toImage();
  const QRect picture(eventRow->thumpImageView()->mapTo(&window(), QPoint()),
                      eventRow->thumpImageView()->size());
  int white = 0;
  for (int x = picture.left(); x < picture.right(); x += 8)
    white += seen.pixelColor(x, picture.center().y()) == QColor(Qt::white);
  EXPECT_LT(white, picture.width() / 8 / 2) << "the row went blank under its ring";
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<media_library::QvPhotoBrowseViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<events::AlarmLogManagerViewController>());

  key(Qt::Key_3, Qt::ControlModifier);
  auto* me = waitFor<profile::MyViewController>();
  ASSERT_TRUE(me);
  ASSERT_TRUE(tabTo([&] { return me->headerBand(); }));
  EXPECT_TRUE(ringed(me->headerBand()));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<profile::UserInfo1ViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<profile::MyViewController>());

  // The Menu key on the front door's row: its live view and its settings, the first selected;
  // Escape closes the menu, Down and Enter take its second entry.
  key(Qt::Key_1, Qt::ControlModifier);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  ASSERT_TRUE(tabTo([&] { return row(kFrontDoor); }));
  auto rowMenu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
  key(Qt::Key_Menu);
  ASSERT_TRUE(waitUntil([&] { return rowMenu() != nullptr; }));
  ASSERT_EQ(rowMenu()->actions().size(), 2);
  EXPECT_EQ(rowMenu()->actions()[0]->text(), platform::Strings::get("LiveViewLanguage1"));
  EXPECT_EQ(rowMenu()->actions()[1]->text(), platform::Strings::get("SetgingViewLanguage1"));
  EXPECT_EQ(rowMenu()->activeAction(), rowMenu()->actions()[0]);
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !rowMenu(); }));
  EXPECT_TRUE(inFront<devices::ViewController>());
  key(Qt::Key_Menu);
  ASSERT_TRUE(waitUntil([&] { return rowMenu() != nullptr; }));
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  auto* settings = waitFor<settings::SetViewController>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->deviceModel()->uuid, kFrontDoor);
}

// No dead ends: "Don't Allow" on saving a snapshot is asked again at the next one; the QR
// scanner on a machine without a camera says there is none; Escape in the first step of adding
// a device goes back to the device chooser.
TEST_F(KeyboardWalk, NoDeadEnds) {
  signIn();

  auto* live = openLive(kFrontDoor);
  ASSERT_TRUE(live);
  const auto snapshot = liveButton(live, live::LiveFuncButtonTypeSnapshot);
  const QDir album(platform::PhotosManager::albumPath());
  const auto saved = [&] { return album.entryList(QDir::Files).size(); };
  const auto savedBefore = saved();
  for (const Qt::Key answer : {Qt::Key_Escape, Qt::Key_Return}) {
    SCOPED_TRACE(answer == Qt::Key_Escape ? "Don't Allow" : "OK");
    ASSERT_TRUE(tabTo(snapshot));
    key(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
    EXPECT_EQ(alertInFront()->title(), platform::Strings::get("PhotosAccessLanguage1"));
    key(answer);
    ASSERT_TRUE(waitUntil([&] { return !live->presentedViewController(); }));
  }
  platform::PhotosManager::shareManager().drain();
  EXPECT_EQ(saved(), savedBefore + 1);
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // The scanner, on the add-friend screen, without a camera.
  platform::SimulatedCamera::setOutcome({platform::Camera::Access::None, {}});
  auto* addFriend = openAddFriend();
  ASSERT_TRUE(addFriend);
  ASSERT_TRUE(tabTo([&] { return addFriend->scanButton(); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
  EXPECT_EQ(alertInFront()->title(), platform::Strings::get("CameraNoneTitle"));
  EXPECT_EQ(alertInFront()->message(), platform::Strings::get("CameraNoneMessage"));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<friends::FriendAddViewController>());
  platform::SimulatedCamera::setOutcome({});
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<friends::FriendManagerViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<profile::MyViewController>());

  // Adding a device: Escape in its first step is back at the chooser, the keys on the kind
  // chosen.
  key(Qt::Key_1, Qt::ControlModifier);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  ASSERT_TRUE(tabTo([&] { return list()->navigationItem()->rightBarButtonItem(); }));
  key(Qt::Key_Return);
  auto* chooser = waitFor<onboarding::SelectDeviceViewController>();
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(tabTo([&] { return chooser->selTableView()->cellForRow({1, 0}); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<onboarding::FirstConfigViewController>());
  key(Qt::Key_Escape);
  ASSERT_EQ(waitFor<onboarding::SelectDeviceViewController>(), chooser);
  EXPECT_EQ(focus(), chooser->selTableView()->cellForRow({1, 0}));
}

// The live view's pop-ups hold the keys and give them back: the HD/SD list takes them from its
// toggle, keeps Tab inside and closes alone on Escape, the picture playing on; the history
// panel, closed by Escape, leaves them on the button that opened it.
TEST_F(KeyboardWalk, TheLiveViewsQualityListAndHistoryPanelHoldAndReturnTheKeys) {
  signIn();
  auto* live = openLive(kFrontDoor);
  ASSERT_TRUE(live);
  auto* quality = live->resolutionView();
  ASSERT_TRUE(
      tabTo([&]() -> QWidget* { return quality->isVisible() ? quality->titleButton() : nullptr; }));
  key(Qt::Key_Return);
  QWidget* options = quality->optionsBgView();
  ASSERT_TRUE(waitUntil([&] { return options->isVisible(); }));
  EXPECT_TRUE(focus() && options->isAncestorOf(focus())) << "the keys stayed behind the list";
  for (QWidget* stop : tabRound())
    EXPECT_TRUE(stop && options->isAncestorOf(stop))
        << "Tab left the list for " << qPrintable(describe(stop));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return options->isHidden(); }));
  EXPECT_EQ(inFront<live::LiveRoomViewController>(), live) << "Escape left the live view";
  EXPECT_TRUE(live->isUpdateFrameOnce());
  EXPECT_EQ(focus(), quality->titleButton());

  ASSERT_TRUE(tabTo([&] { return live->bottomView()->button(); }));
  key(Qt::Key_Return);
  auto* panel = live->historyPlaybackView();
  ASSERT_TRUE(
      waitUntil([&] { return live->title() == platform::Strings::get("LiveViewLanguage4"); }));
  ASSERT_TRUE(tabTo([&] { return panel->previousDayButton(); }));
  ASSERT_TRUE(waitUntil([&] { return window().overlays().isEmpty(); }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return panel->isHidden(); }));
  EXPECT_EQ(focus(), live->bottomView()->button())
      << "the keys fell to " << qPrintable(describe(focus()));
}

// When a pop-up goes, the keys go to what opened it, and a control keeps them through its own
// change: the lock's push alert cancelled, the alert that there is no camera answered, the time
// zone's switch turned.
TEST_F(KeyboardWalk, TheKeysGoBackToWhatOpenedAPopUpOrAScreen) {
  signIn();
  // The lock's push alert, cancelled: the keys are on the row they were on.
  ASSERT_TRUE(waitUntil([&] {
    return !world->pushTokens().bindingOf(devsim::CloudAccounts::kDemoUser).remote.empty();
  }));
  ASSERT_TRUE(tabTo([&] { return row(kGardenGate); }));
  const QJsonObject push{
      {"type", 5},
      {"uid", kGardenGate},
      {"other", QString::fromStdString(devsim::CloudEvents::lockRecord("10", "01", 3))}};
  ASSERT_TRUE(world->push(devsim::CloudAccounts::kDemoUser, "remote",
                          QJsonDocument(push).toJson(QJsonDocument::Compact).toStdString()));
  ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  EXPECT_TRUE(waitUntil([&] { return focus() == row(kGardenGate); }))
      << "the keys fell to " << qPrintable(describe(focus()));

  // The time zone's switch turned by Space keeps the keys. The front door's settings button
  // lies just above the gate's row: Tab would go round the whole list to reach it.
  ASSERT_TRUE(tabTo(
      [&]() -> QWidget* {
        auto* door = row(kFrontDoor);
        return door ? door->settingButton() : nullptr;
      },
      false));
  key(Qt::Key_Return);
  auto* settings = waitFor<settings::SetViewController>();
  ASSERT_TRUE(settings);
  ASSERT_TRUE(tabTo([&] { return settings->cellAt(settings::SetViewController::RowTimeZone); }));
  key(Qt::Key_Return);
  auto* zone = waitFor<settings::TimeZoneSettingViewController>();
  ASSERT_TRUE(zone);
  auto zoneSwitch = [&]() -> QWidget* {
    auto* cell = dynamic_cast<settings::TZSettingSwitchTableviewCell*>(
        zone->tableView()->cellForRow({0, 0}));
    return cell ? cell->switchButton() : nullptr;
  };
  ASSERT_TRUE(tabTo(zoneSwitch));
  key(Qt::Key_Space);
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(focus(), zoneSwitch()) << "the keys went to " << qPrintable(describe(focus()));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<settings::SetViewController>());
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  // The alert that there is no camera, answered: the keys are on the scan button again.
  platform::SimulatedCamera::setOutcome({platform::Camera::Access::None, {}});
  auto* addFriend = openAddFriend();
  ASSERT_TRUE(addFriend);
  ASSERT_TRUE(tabTo([&] { return addFriend->scanButton(); }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitFor<friends::FriendAddViewController>());
  EXPECT_TRUE(waitUntil([&] { return focus() == addFriend->scanButton(); }))
      << "the keys fell to " << qPrintable(describe(focus()));
  platform::SimulatedCamera::setOutcome({});
}

// A clip's row keeps the keys through its download, so the next Enter plays it; a deleted
// library clip leaves them in the clips.
TEST_F(KeyboardWalk, TheKeysStayOnAClipThroughItsDownloadAndGoToItsNeighbourOnDelete) {
  signIn();
  auto events = openMessages();
  ASSERT_TRUE(events);
  const auto play = firstClipPlay(events);
  ASSERT_TRUE(tabTo(play));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return play() && play()->isSelected(); }));
  EXPECT_EQ(focus(), play()) << "the keys fell to " << qPrintable(describe(focus()));
  key(Qt::Key_Return);
  auto* player = waitFor<events::PlayRecVideoViewController>();
  ASSERT_TRUE(player) << "the second Enter did not play the clip";
  ASSERT_TRUE(waitUntil([&] { return player->playerStatus(); }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<events::AlarmLogManagerViewController>());

  // Two clips recorded for the library; the first deleted by keys.
  key(Qt::Key_1, Qt::ControlModifier);
  ASSERT_TRUE(waitFor<devices::ViewController>());
  auto* live = openLive(kFrontDoor);
  ASSERT_TRUE(live);
  ASSERT_TRUE(recordClips(live, 2));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitFor<devices::ViewController>());

  auto library = openLibrary();
  ASSERT_TRUE(library);
  const auto deleteButton = firstClipDelete(library);
  ASSERT_TRUE(tabTo(deleteButton));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return alertInFront() != nullptr; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !library->presentedViewController(); }));
  // The keys go to the deleted clip's nearest neighbour the user sees: a clip in its place, or
  // the control above the list (the list itself is no stop).
  EXPECT_TRUE(waitUntil([&] {
    return focus() && focus()->isVisible() && (focus()->focusPolicy() & Qt::TabFocus);
  })) << "the keys fell to "
      << qPrintable(describe(focus()));
}

}  // namespace
