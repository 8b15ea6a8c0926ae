// The window's keyboard road: Escape and Alt+Left leave things, Tab walks the controls with a
// ring on the one the keys go to, Enter presses a button.
#include "platform/ui/keyboard_navigation.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <tuple>

#include "platform/application.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/picker_wheel.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/share_chooser.h"
#include "platform/ui/style.h"
#include "platform/ui/switch.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace {

using platform::testing::waitUntil;
using ui::DeviceOrientation;

// A pop-up as the app's own are made: a dimmed layer over the whole window that closes the
// pop-up on a click, under a card that takes clicks for itself.
class PopUp : public QWidget {
 public:
  PopUp() : dim_(new Layer(this)), card_(new Layer(this)) {
    dim_->onClick = [this] {
      if (auto* w = qobject_cast<ui::Window*>(parentWidget())) w->removeOverlay(this);
    };
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    dim_->setGeometry(rect());
    card_->setGeometry(rect().adjusted(40, 200, -40, -200));
  }

 private:
  struct Layer : QWidget {
    using QWidget::QWidget;
    std::function<void()> onClick;
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent*) override {
      if (onClick) onClick();
    }
  };
  Layer* dim_;
  Layer* card_;
};

class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    nav = std::make_shared<ui::NavigationController>(root);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void TearDown() override {
    platform::Application::shared().setAllowRotation(true);
    DeviceOrientation::setOrientation(ui::InterfaceOrientationPortrait);
    platform::Application::shared().setAllowRotation(false);
  }
  void push(const std::shared_ptr<ui::ViewController>& screen) {
    nav->pushViewController(screen, false);
    ASSERT_TRUE(waitUntil(
        [&] { return screen->appearance() == ui::ViewController::Appearance::Appeared; }));
  }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, k,
                    modifiers);
  }
  size_t depth() const { return nav->viewControllers().size(); }

  ui::Window window;
  std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
  std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(Keys, EscapeAndAltLeftGoBackOnAPushedScreenAsItsBackButton) {
  enum class Back { Standard, OwnButton, HiddenButton };
  const struct {
    const char* name;
    Back back;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool pops;
  } cases[] = {
      {"Escape, standard back", Back::Standard, Qt::Key_Escape, Qt::NoModifier, true},
      {"Alt+Left, standard back", Back::Standard, Qt::Key_Left, Qt::AltModifier, true},
      {"Escape, the screen's own back", Back::OwnButton, Qt::Key_Escape, Qt::NoModifier, false},
      {"Alt+Left, the screen's own back", Back::OwnButton, Qt::Key_Left, Qt::AltModifier, false},
      {"Escape, no back button", Back::HiddenButton, Qt::Key_Escape, Qt::NoModifier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = std::make_shared<ui::ViewController>();
    int ownBacks = 0;
    if (c.back == Back::OwnButton) {
      // A screen that tidies up before it leaves: its button decides, the keys only press it.
      auto* own = new ui::Button;
      own->resize(44, 44);
      QObject::connect(own, &ui::Button::clicked, [&] { ++ownBacks; });
      screen->navigationItem()->setLeftBarButtonItem(own);
    } else if (c.back == Back::HiddenButton) {
      screen->navigationItem()->setHidesBackButton(true);
    }
    push(screen);
    key(c.key, c.modifiers);
    if (c.pops) {
      EXPECT_TRUE(waitUntil([&] { return depth() == 1; }));
    } else {
      EXPECT_EQ(depth(), 2u);
      EXPECT_EQ(ownBacks, c.back == Back::OwnButton ? 1 : 0);
      nav->popViewController(false);
    }
  }
  // The root has nowhere to go back to.
  key(Qt::Key_Escape);
  EXPECT_EQ(depth(), 1u);
}

TEST_F(Keys, EscapeClosesThePopUpInFrontBeforeAnythingElse) {
  push(std::make_shared<ui::ViewController>());
  int cancelled = 0;
  auto alert = ui::AlertController::alertControllerWithTitle("Delete?", "");
  alert->addAction({"Delete", ui::AlertAction::Style::Destructive, [] { FAIL(); }});
  alert->addAction({"Cancel", ui::AlertAction::Style::Cancel, [&] { ++cancelled; }});
  nav->topViewController()->presentViewController(alert, false);
  ASSERT_TRUE(
      waitUntil([&] { return alert->appearance() == ui::ViewController::Appearance::Appeared; }));
  key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(nav->topViewController()->presentedViewController()) << "no going back under it";
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return cancelled == 1; }));
  EXPECT_EQ(depth(), 2u);

  PopUp popUp;
  window.addOverlay(&popUp);
  key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_TRUE(window.hasOverlay(&popUp));
  key(Qt::Key_Escape);
  EXPECT_FALSE(window.hasOverlay(&popUp)) << "closed as a click beside its card";
  EXPECT_EQ(depth(), 2u);

  // An alert that asks for a choice between two actions waits for it.
  auto choice = ui::AlertController::alertControllerWithTitle("Which?", "");
  choice->addAction({"One", ui::AlertAction::Style::Default, {}});
  choice->addAction({"Two", ui::AlertAction::Style::Default, {}});
  nav->topViewController()->presentViewController(choice, false);
  ASSERT_TRUE(
      waitUntil([&] { return choice->appearance() == ui::ViewController::Appearance::Appeared; }));
  key(Qt::Key_Escape);
  EXPECT_EQ(nav->topViewController()->presentedViewController(), choice.get());
  EXPECT_EQ(depth(), 2u);
}

TEST_F(Keys, EscapeTurnsALandscapeWindowUprightBeforeItGoesBack) {
  push(std::make_shared<ui::ViewController>());
  platform::Application::shared().setAllowRotation(true);
  DeviceOrientation::setOrientation(ui::InterfaceOrientationLandscapeLeft);
  ASSERT_EQ(window.width(), 667);
  key(Qt::Key_Escape);
  EXPECT_EQ(DeviceOrientation::statusBarOrientation(), ui::InterfaceOrientationPortrait);
  EXPECT_EQ(window.width(), 375);
  EXPECT_EQ(depth(), 2u);
  key(Qt::Key_Escape);
  EXPECT_TRUE(waitUntil([&] { return depth() == 1; }));
}

TEST_F(Keys, TabWalksFieldsThenButtonsInOrderWithARingAndEnterPresses) {
  auto* first = new ui::TextField(root.get());
  auto* second = new ui::TextField(root.get());
  auto* button = new ui::Button(root.get());
  first->setGeometry(20, 100, 300, 40);
  second->setGeometry(20, 160, 300, 40);
  button->setGeometry(20, 220, 300, 40);
  button->setTitle("Go");
  int presses = 0;
  QObject::connect(button, &ui::Button::clicked, [&] { ++presses; });
  for (QWidget* w : std::initializer_list<QWidget*>{first, second, button}) w->show();
  const QColor ring = ui::Style::focusRing();
  auto ringed = [&](QWidget* w) {
    return w->grab().toImage().pixelColor(1, w->height() / 2) == ring;
  };

  first->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }));
  QTest::keyClicks(first, "ann");
  EXPECT_TRUE(ringed(first));
  EXPECT_FALSE(ringed(second));
  key(Qt::Key_Tab);
  EXPECT_TRUE(second->hasFocus());
  QTest::keyClicks(second, "secret");
  key(Qt::Key_Tab);
  EXPECT_TRUE(button->hasFocus());
  EXPECT_TRUE(ringed(button));
  EXPECT_FALSE(ringed(second));
  for (Qt::Key press : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) key(press);
  EXPECT_EQ(presses, 3);
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(first->text(), "ann");
  EXPECT_EQ(second->text(), "secret");

  // A click on the button leaves the focus in the field being typed in.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(presses, 4);
  EXPECT_TRUE(second->hasFocus());
}

using ui::KeyboardNavigation;

// The stops Tab visits from the screen's start, one full round; the keys are left nowhere.
QList<QWidget*> tabRound(ui::Window& window, int most = 20) {
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  QList<QWidget*> seen;
  for (int i = 0; i < most; ++i) {
    KeyboardNavigation::moveFocus(window, true);
    QWidget* focus = QApplication::focusWidget();
    if (seen.contains(focus)) break;
    seen.append(focus);
  }
  if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  return seen;
}

// A panel over part of a screen (a history panel, a sheet) hides the controls under it from
// the keys as it does from clicks, the default button among them; they come back with it gone.
TEST_F(Keys, ControlsUnderAPanelAreNoStopsAndNoDefault) {
  auto* above = new ui::Button(root.get());
  auto* under = new ui::Button(root.get());
  auto* half = new ui::Button(root.get());
  above->setGeometry(20, 100, 300, 40);
  under->setGeometry(20, 400, 300, 40);
  half->setGeometry(20, 300, 300, 40);  // its top half stays in sight
  KeyboardNavigation::setKeyRole(*under, KeyboardNavigation::KeyRole::Default);
  int underPresses = 0;
  QObject::connect(under, &ui::Button::clicked, [&] { ++underPresses; });
  auto* panel = new ui::View(root.get());
  panel->setBackgroundColor(Qt::white);
  panel->setGeometry(0, 320, 375, 347);
  auto* inPanel = new ui::Button(panel);
  inPanel->setGeometry(20, 20, 300, 40);
  for (QWidget* w : std::initializer_list<QWidget*>{above, under, half, panel}) w->show();

  EXPECT_EQ(tabRound(window), (QList<QWidget*>{above, half, inPanel}));
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_EQ(underPresses, 0) << "Enter pressed a button under the panel";

  panel->hide();
  EXPECT_EQ(tabRound(window), (QList<QWidget*>{above, half, under}));
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_EQ(underPresses, 1);
}

// A button that waits for the answer to its press (disabled meanwhile) keeps the keys: nothing
// else takes them, so the next Enter presses nothing by mistake, and they are back on it once
// it is enabled again; unless the user moved them meanwhile.
TEST_F(Keys, AButtonDisabledWhileItHasTheKeysGetsThemBackWhenEnabled) {
  auto* back = new ui::Button(root.get());
  auto* record = new ui::Button(root.get());
  back->setGeometry(20, 100, 300, 40);
  record->setGeometry(20, 200, 300, 40);
  int backs = 0;
  QObject::connect(back, &ui::Button::clicked, [&] { ++backs; });
  QObject::connect(record, &ui::Button::clicked, [&] { record->setEnabled(false); });
  back->show();
  record->show();
  record->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return record->hasFocus(); }));

  key(Qt::Key_Return);
  EXPECT_FALSE(record->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_EQ(backs, 0);
  record->setEnabled(true);
  EXPECT_TRUE(record->hasFocus());

  key(Qt::Key_Return);
  key(Qt::Key_Tab);
  EXPECT_TRUE(back->hasFocus());
  record->setEnabled(true);
  EXPECT_TRUE(back->hasFocus()) << "the keys stay where the user took them";
}

// A tip or an alert ends text editing: a field gives up the keys, a button keeps them.
TEST_F(Keys, EndingTextEditingLeavesTheKeysOnAButton) {
  auto* field = new ui::TextField(root.get());
  auto* button = new ui::Button(root.get());
  field->setGeometry(20, 100, 300, 40);
  button->setGeometry(20, 200, 300, 40);
  field->show();
  button->show();
  button->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
  window.endEditing();
  EXPECT_TRUE(button->hasFocus());
  field->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
  window.endEditing();
  EXPECT_FALSE(field->hasFocus());
}

TEST_F(Keys, TabReachesTheSwitchTheSegmentsAndTheWheelAndTheirKeysWorkThem) {
  auto* toggle = new ui::Switch(root.get());
  auto* segments = new ui::SegmentedControl({"Events", "Library"}, root.get());
  auto* wheel = new ui::PickerWheel({"0", "1", "2", "3"}, root.get());
  toggle->move(20, 100);
  segments->setGeometry(20, 160, 200, 30);
  wheel->setGeometry(20, 220, 300, 120);
  for (QWidget* w : std::initializer_list<QWidget*>{toggle, segments, wheel}) w->show();
  int flips = 0, choices = 0;
  QObject::connect(toggle, &ui::Switch::valueChanged, [&] { ++flips; });
  QObject::connect(segments, &ui::SegmentedControl::valueChanged, [&] { ++choices; });

  key(Qt::Key_Tab);
  ASSERT_TRUE(toggle->hasFocus());
  key(Qt::Key_Space);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(flips, 1) << "sent as a tap sends it";
  key(Qt::Key_Tab);
  ASSERT_TRUE(segments->hasFocus());
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  EXPECT_EQ(segments->selectedSegmentIndex(), 1);
  EXPECT_EQ(choices, 1) << "no change past the last segment";
  key(Qt::Key_Tab);
  ASSERT_TRUE(wheel->hasFocus());
  key(Qt::Key_Down);
  key(Qt::Key_Down);
  EXPECT_TRUE(waitUntil([&] { return wheel->selectedRow() == 2; }));
}

TEST_F(Keys, EnterInAFieldGoesOnToTheNextAndFromTheLastPressesTheFormsNext) {
  auto form = std::make_shared<ui::ViewController>();
  auto* first = new ui::TextField(form.get());
  auto* second = new ui::TextField(form.get());
  auto* other = new ui::Button(form.get());
  auto* next = new ui::Button(form.get());
  first->setGeometry(20, 100, 300, 40);
  second->setGeometry(20, 160, 300, 40);
  other->setGeometry(20, 220, 300, 40);
  next->setGeometry(20, 280, 300, 40);
  KeyboardNavigation::setKeyRole(*next, KeyboardNavigation::KeyRole::Default);
  int nexts = 0, others = 0;
  QObject::connect(next, &ui::Button::clicked, [&] { ++nexts; });
  QObject::connect(other, &ui::Button::clicked, [&] { ++others; });
  first->setText("Front door");
  push(form);
  EXPECT_TRUE(first->hasFocus()) << "a step opens with its first field focused";
  QTest::keyClicks(first, "Porch");
  EXPECT_EQ(first->text(), "Porch") << "the value it opened with is typed over";
  key(Qt::Key_Return);
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(nexts, 0);
  key(Qt::Key_Return);
  EXPECT_EQ(nexts, 1) << "pressed once, from the last field";
  EXPECT_EQ(others, 0);
  // Back on the list, the keys are where they were before the step opened.
  key(Qt::Key_Left, Qt::AltModifier);
  ASSERT_TRUE(waitUntil([&] { return depth() == 1; }));
}

TEST_F(Keys, APresentedScreenIsLeftByItsOwnBackOrItsOwnKeyboardBack) {
  // A screen with a panel of its own: the keys close the panel before the screen.
  struct Paneled : ui::ViewController {
    bool panel = true;
    bool keyboardBack() override {
      if (!panel) return false;
      panel = false;
      return true;
    }
  };
  for (const auto& [name, k, modifiers] : {std::tuple{"Escape", Qt::Key_Escape, Qt::NoModifier},
                                           std::tuple{"Alt+Left", Qt::Key_Left, Qt::AltModifier}}) {
    SCOPED_TRACE(name);
    // A navigation of one screen, presented: its own back button dismisses it.
    auto player = std::make_shared<ui::ViewController>();
    auto* own = new ui::Button;
    own->resize(44, 44);
    QObject::connect(own, &ui::Button::clicked, player.get(),
                     [p = player.get()] { p->dismissViewController(false); });
    player->navigationItem()->setLeftBarButtonItem(own);
    auto presented = std::make_shared<ui::NavigationController>(player);
    root->presentViewController(presented, false);
    ASSERT_TRUE(waitUntil([&] { return presented->isVisible(); }));
    key(k, modifiers);
    EXPECT_TRUE(waitUntil([&] { return !root->presentedViewController(); }));

    auto paneled = std::make_shared<Paneled>();
    push(paneled);
    key(k, modifiers);
    EXPECT_FALSE(paneled->panel);
    EXPECT_EQ(depth(), 2u) << "the panel closed, the screen stayed";
    key(k, modifiers);
    EXPECT_TRUE(waitUntil([&] { return depth() == 1; }));
  }
}

// The controls of `w`, itself included.
bool inside(const QWidget* scope, const QWidget* w) {
  return w && (w == scope || scope->isAncestorOf(w));
}

// A pop-up of each kind the app shows, opened over a screen whose button has the keys: the
// pop-up takes them, Tab cycles inside it, Enter presses its default button, Escape its
// Cancel, and once it is gone the keys are back on the button behind.
TEST_F(Keys, PopUpsHoldTheKeysAndGiveThemBack) {
  auto* behind = new ui::Button(root.get());
  behind->setGeometry(20, 300, 300, 40);
  behind->setTitle("Behind");
  behind->show();
  int behindPresses = 0;
  QObject::connect(behind, &ui::Button::clicked, [&] { ++behindPresses; });

  struct Answers {
    int ok = 0;
    int cancel = 0;
  };
  // Opens the pop-up; answers count its default and cancel actions. Returns the pop-up.
  using Open = std::function<QWidget*(Answers&)>;
  auto alert = [this](bool field) {
    return [this, field](Answers& answers) -> QWidget* {
      auto a = ui::AlertController::alertControllerWithTitle("Save to your Pictures?", "");
      if (field) a->addTextField();
      a->addAction({"Cancel", ui::AlertAction::Style::Cancel, [&] { ++answers.cancel; }});
      a->addAction({"OK", ui::AlertAction::Style::Default, [&] { ++answers.ok; }});
      root->presentViewController(a, false);
      return a.get();
    };
  };
  // An overlay with its own answer buttons, as the ring panel and the time pickers are.
  auto overlay = [this](Answers& answers) -> QWidget* {
    auto* panel = new PopUp;
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto close = [this, panel] {
      window.removeOverlay(panel);
      panel->close();
    };
    auto* decline = new ui::Button(panel);
    auto* wheel = new ui::PickerWheel({"1", "2", "3"}, panel);
    auto* answer = new ui::Button(panel);
    decline->setGeometry(40, 400, 60, 60);
    wheel->setGeometry(40, 250, 295, 100);
    answer->setGeometry(270, 400, 60, 60);
    QObject::connect(decline, &ui::Button::clicked, [&answers, close] {
      ++answers.cancel;
      close();
    });
    QObject::connect(answer, &ui::Button::clicked, [&answers, close] {
      ++answers.ok;
      close();
    });
    KeyboardNavigation::setKeyRole(*decline, KeyboardNavigation::KeyRole::Cancel);
    KeyboardNavigation::setKeyRole(*answer, KeyboardNavigation::KeyRole::Default);
    window.addOverlay(panel);
    return panel;
  };
  // The share chooser's default is its first target.
  const struct {
    const char* kind;
    Open open;
  } cases[] = {
      {"alert", alert(false)},
      {"alert with a field", alert(true)},
      {"overlay with answer buttons", overlay},
      {"share chooser",
       [this](Answers& answers) -> QWidget* {
         auto chooser = ui::shareChooser([&](const QString& activity) {
           activity.isEmpty() ? ++answers.cancel : ++answers.ok;
         });
         root->presentViewController(chooser, false);
         return chooser.get();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    for (Qt::Key answerKey : {Qt::Key_Return, Qt::Key_Escape}) {
      behind->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(waitUntil([&] { return behind->hasFocus(); }));
      Answers answers;
      QPointer<QWidget> popUp = c.open(answers);
      ASSERT_TRUE(waitUntil([&] { return popUp && popUp->isVisible(); }));
      EXPECT_TRUE(inside(popUp, QApplication::focusWidget())) << "the pop-up took the keys";
      for (int i = 0; i < 6; ++i) {
        key(i < 3 ? Qt::Key_Tab : Qt::Key_Backtab, i < 3 ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_TRUE(inside(popUp, QApplication::focusWidget())) << "Tab left the pop-up";
      }
      // Back on the pop-up's own start, as a user who tabbed round and came back.
      KeyboardNavigation::focusInto(*popUp);
      key(answerKey);
      EXPECT_EQ(behindPresses, 0) << "a key reached the screen behind";
      // An alert answers once it has faded.
      ASSERT_TRUE(waitUntil([&] { return answers.ok + answers.cancel == 1; }));
      EXPECT_EQ(answers.ok, answerKey == Qt::Key_Return ? 1 : 0);
      EXPECT_EQ(answers.cancel, answerKey == Qt::Key_Escape ? 1 : 0);
      EXPECT_TRUE(waitUntil([&] { return behind->hasFocus(); })) << "the keys came back";
      ASSERT_TRUE(waitUntil([&] { return !root->presentedViewController(); }));
    }
  }
}

// A pop-up that is part of a screen (a time picker over its fields, a list of choices) holds the
// keys as an overlay does while it shows: they go into it, Tab stays in it, Enter presses its
// default and Escape its cancel (the screen stays), and they go back to the control that opened
// it as it hides.
TEST_F(Keys, APopUpInAScreenHoldsTheKeysAndGivesThemBackToItsOpener) {
  auto screen = std::make_shared<ui::ViewController>();
  push(screen);
  auto* opener = new ui::Button(screen.get());
  auto* other = new ui::Button(screen.get());
  opener->setGeometry(20, 300, 300, 40);
  other->setGeometry(20, 360, 300, 40);
  auto* popUp = new QWidget(screen.get());
  popUp->setGeometry(0, 100, 375, 180);
  auto* wheel = new ui::PickerWheel({"1", "2", "3"}, popUp);
  auto* cancel = new ui::Button(popUp);
  auto* ok = new ui::Button(popUp);
  wheel->setGeometry(20, 10, 335, 100);
  cancel->setGeometry(20, 120, 100, 40);
  ok->setGeometry(255, 120, 100, 40);
  KeyboardNavigation::setKeyRole(*ok, KeyboardNavigation::KeyRole::Default);
  int oks = 0;
  QObject::connect(ok, &ui::Button::clicked, [&] {
    ++oks;
    popUp->hide();
  });
  QObject::connect(cancel, &ui::Button::clicked, [&] { popUp->hide(); });
  QObject::connect(opener, &ui::Button::clicked, [&] { popUp->show(); });
  KeyboardNavigation::holdKeysWhileShown(*popUp, [&] { cancel->click(); });
  for (QWidget* w : std::initializer_list<QWidget*>{opener, other}) w->show();
  const auto depthBefore = depth();

  opener->setFocus(Qt::TabFocusReason);
  key(Qt::Key_Return);
  ASSERT_TRUE(popUp->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), wheel) << "its first control has the keys";
  for (int i = 0; i < 6; ++i) {
    key(Qt::Key_Tab);
    EXPECT_TRUE(popUp->isAncestorOf(QApplication::focusWidget())) << "Tab " << i;
  }
  key(Qt::Key_Escape);
  EXPECT_TRUE(popUp->isHidden());
  EXPECT_EQ(depth(), depthBefore) << "Escape left the screen";
  EXPECT_EQ(QApplication::focusWidget(), opener);

  key(Qt::Key_Return);
  ASSERT_TRUE(popUp->isVisible());
  key(Qt::Key_Return);  // on the wheel
  EXPECT_EQ(oks, 1);
  EXPECT_TRUE(popUp->isHidden());
  EXPECT_EQ(QApplication::focusWidget(), opener);
}

// A pop-up that no key opened (an alert a push brought, a screen's own prompt, a panel it showed
// by itself) has no control to give the keys back to as Escape closes it: they go to a control
// the user sees of the screen behind, never to the screen itself, which Tab never stops at.
TEST_F(Keys, APopUpNoKeyOpenedLeavesTheKeysOnAControlBehindAsEscapeClosesIt) {
  const std::shared_ptr<ui::ViewController>& screen = root;
  auto* unseen = new ui::Button(screen.get());
  auto* first = new ui::Button(screen.get());
  auto* second = new ui::Button(screen.get());
  unseen->setGeometry(20, 100, 300, 40);
  first->setGeometry(20, 200, 300, 40);
  second->setGeometry(20, 500, 300, 40);
  for (QWidget* w : std::initializer_list<QWidget*>{first, second}) w->show();
  auto* panel = new QWidget(screen.get());
  panel->setGeometry(0, 420, 375, 200);
  auto* choice = new ui::Button(panel);
  choice->setGeometry(20, 20, 335, 40);
  KeyboardNavigation::holdKeysWhileShown(*panel, [panel] { panel->hide(); });

  const auto alert = [&] {
    auto a = ui::AlertController::alertControllerWithTitle("Door opened", "");
    a->addAction({"OK", ui::AlertAction::Style::Default, {}});
    screen->presentViewController(a, false);
    return a;
  };
  const struct {
    const char* name;
    bool screenHadKeys;  // as a pushed screen gets them; else nothing had them
    bool panel;
    QWidget* expected;
  } cases[] = {
      {"alert, the screen had the keys", true, false, first},
      {"alert, nothing had the keys", false, false, first},
      {"panel, the screen had the keys", true, true, second},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.screenHadKeys) {
      screen->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* focus = QApplication::focusWidget()) {
      focus->clearFocus();
    }
    std::shared_ptr<ui::AlertController> shown;
    if (c.panel) {
      panel->show();
      ASSERT_EQ(QApplication::focusWidget(), choice);
    } else {
      shown = alert();
      ASSERT_TRUE(waitUntil(
          [&] { return shown->appearance() == ui::ViewController::Appearance::Appeared; }));
    }
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !screen->presentedViewController() && panel->isHidden(); }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == c.expected; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "nothing");
  }
}

// A control that goes while it has the keys passes them on rather than drop them: to the one
// now standing in its place (a button swapped for its progress), else to its nearest neighbour
// (a deleted row's next); a pop-up that goes gives them back to what had them before it.
TEST_F(Keys, AControlThatGoesPassesTheKeysToWhatStandsInItsPlaceOrItsNeighbour) {
  auto* top = new ui::Button(root.get());
  auto* play = new ui::Button(root.get());
  auto* progress = new ui::Button(root.get());
  auto* bottom = new ui::Button(root.get());
  top->setGeometry(20, 100, 300, 40);
  play->setGeometry(20, 300, 40, 40);
  progress->setGeometry(20, 300, 40, 40);
  bottom->setGeometry(20, 520, 300, 40);
  for (QWidget* w : std::initializer_list<QWidget*>{top, play, bottom}) w->show();
  play->setFocus(Qt::TabFocusReason);

  progress->show();
  play->hide();
  EXPECT_EQ(QApplication::focusWidget(), progress);
  play->show();
  progress->hide();
  EXPECT_EQ(QApplication::focusWidget(), play);
  play->hide();
  EXPECT_EQ(QApplication::focusWidget(), top) << "the nearest one";

  // An alert whose answer deleted what had the keys: they go to the nearest one left.
  auto* row = new ui::Button(root.get());
  row->setGeometry(20, 460, 300, 40);
  row->show();
  row->setFocus(Qt::TabFocusReason);
  auto alert = ui::AlertController::alertControllerWithTitle("Delete?", "");
  alert->addAction({"OK", ui::AlertAction::Style::Default, [row] { delete row; }});
  root->presentViewController(alert, false);
  ASSERT_TRUE(
      waitUntil([&] { return alert->appearance() == ui::ViewController::Appearance::Appeared; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !root->presentedViewController(); }));
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == bottom; }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                      : "nothing");
}

}  // namespace

namespace {

// Three tabs, the first a list whose rows open a screen with a field; a tap on a row opens it.
class Reach : public ::testing::Test, public ui::TableViewDataSource, public ui::TableViewDelegate {
 protected:
  void SetUp() override {
    list->setDataSource(this);
    list->setDelegate(this);
    list->registerCell(
        "row", [] { return new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, "row"); });
    listScreen->view();
    list->setParent(listScreen.get());
    list->setGeometry(0, 0, 375, 500);
    list->show();
    ui::TabBarController::Screens screens{nav, std::make_shared<ui::ViewController>(),
                                          std::make_shared<ui::ViewController>()};
    const char* titles[] = {"Devices", "Messages", "Me"};
    for (int i = 0; i < 3; ++i) screens[i]->tabBarItem()->setTitle(titles[i]);
    tabs->setViewControllers(screens);
    window.setRootViewController(tabs);
    window.makeKeyAndVisible();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->reloadData();
  }
  int numberOfRows(ui::TableView*, int) override { return rows; }
  ui::TableViewCell* cellForRow(ui::TableView* table, ui::IndexPath path) override {
    auto* cell = table->dequeueReusableCell("row");
    cell->textLabel()->setText(QString("Row %1").arg(path.row));
    return cell;
  }
  void didSelectRow(ui::TableView*, ui::IndexPath path) override {
    opened.append(path.row);
    auto detail = std::make_shared<ui::ViewController>();
    auto* field = new ui::TextField(detail.get());
    field->setGeometry(20, 100, 300, 40);
    nav->pushViewController(detail, false);
  }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, k,
                    modifiers);
  }
  QWidget* row(int r) const { return list->cellForRow({0, r}); }

  ui::Window window;
  std::shared_ptr<ui::ViewController> listScreen = std::make_shared<ui::ViewController>();
  ui::TableView* list = new ui::TableView;
  std::shared_ptr<ui::NavigationController> nav =
      std::make_shared<ui::NavigationController>(listScreen);
  std::shared_ptr<ui::TabBarController> tabs = std::make_shared<ui::TabBarController>();
  QList<int> opened;
  int rows = 3;
};

// The row the keys are on, -1 for none, -2 for the tab bar.
int rowWithKeys(ui::TableView* list, ui::TabBarController* tabs) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == tabs->tabBar()) return -2;
  auto* cell = qobject_cast<ui::TableViewCell*>(focus);
  const auto path = cell ? list->indexPathForCell(cell) : std::nullopt;
  return path ? path->row : -1;
}

// The list makes only the rows near what it shows and sets the others aside for reuse: the
// keys still walk every row, scrolled to it, forward and back, round after round.
TEST_F(Reach, TabWalksEveryRowOfALongListRoundAfterRound) {
  rows = 40;
  list->reloadData();
  QList<int> expected;
  for (int r = 0; r < rows; ++r) expected.append(r);
  expected.append(-2);
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
    QList<int> walked;
    for (qsizetype i = 0; i < 2 * expected.size(); ++i) {
      key(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
      walked.append(rowWithKeys(list, tabs.get()));
      if (const int r = walked.last(); r >= 0) {
        const QRect shown(list->contentOffset(), list->viewport()->size());
        EXPECT_TRUE(shown.contains(list->rectForRow({0, r}))) << "row " << r << " out of sight";
      }
    }
    QList<int> round = forward ? expected : QList<int>(expected.rbegin(), expected.rend());
    if (!forward) round.move(0, round.size() - 1);  // back from the tab bar: the last row first
    EXPECT_EQ(walked, round + round);
  }
}

TEST_F(Reach, TabReachesEveryRowAndTheTabBarAndEnterTapsThem) {
  QList<QWidget*> walked;
  for (int i = 0; i < 5; ++i) {
    key(Qt::Key_Tab);
    walked.append(QApplication::focusWidget());
  }
  EXPECT_EQ(walked, (QList<QWidget*>{row(0), row(1), row(2), tabs->tabBar(), row(0)}));

  // The ring shows over the row's own parts.
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), row(1));
  EXPECT_EQ(row(1)->grab().toImage().pixelColor(1, row(1)->height() / 2), ui::Style::focusRing());
  EXPECT_NE(row(0)->grab().toImage().pixelColor(1, row(0)->height() / 2), ui::Style::focusRing());

  // Enter opens the row as a tap does; the screen opens on its field; back, the keys are on
  // the row again.
  for (Qt::Key tap : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(tap);
    key(tap);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(qobject_cast<ui::TextField*>(QApplication::focusWidget()));
    key(Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == row(1); }));
  }
  EXPECT_EQ(opened, (QList<int>{1, 1}));
}

TEST_F(Reach, BackFromARowTheListReloadedMeanwhileTheKeysAreOnThatRow) {
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), row(0));
  key(Qt::Key_Return);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  list->reloadData();  // as a list refreshed from the cloud under the screen on top
  key(Qt::Key_Left, Qt::AltModifier);
  ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == row(0); }));
}

// The bar shows the top screen's items: one that opened a screen leaves the window meanwhile,
// and has the keys again when that screen goes.
TEST_F(Reach, BackFromAScreenABarItemOpenedTheKeysAreOnThatItem) {
  auto* add = new ui::Button;
  add->resize(30, 30);
  listScreen->navigationItem()->setRightBarButtonItem(add);
  QObject::connect(add, &ui::Button::clicked,
                   [&] { nav->pushViewController(std::make_shared<ui::ViewController>(), true); });
  for (int i = 0; i < 6 && QApplication::focusWidget() != add; ++i) key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), add);
  key(Qt::Key_Return);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  ASSERT_TRUE(waitUntil([&] {
    return nav->topViewController()->appearance() == ui::ViewController::Appearance::Appeared;
  }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return nav->viewControllers().size() == 1; }));
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == add; }))
      << "the keys are on "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                      : "nothing");
}

// A screen that asks something as it opens (a camera that is not there): its alert comes up
// while the screen still slides in, is answered once the screen is in place, and the screen
// goes back. The keys are on the row that opened it again, not on the tabs' frame around it all.
TEST_F(Reach, AScreenThatAsksAsItOpensGivesTheKeysBackToItsRowWhenItGoes) {
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), row(0));
  auto asking = std::make_shared<ui::ViewController>();
  nav->pushViewController(asking, true);
  auto alert = ui::AlertController::alertControllerWithTitle("No camera", "");
  alert->addAction({"OK", ui::AlertAction::Style::Default, [&] { nav->popViewController(true); }});
  asking->presentViewController(alert, true);
  ASSERT_TRUE(waitUntil([&] {
    return alert->appearance() == ui::ViewController::Appearance::Appeared &&
           alert->isAncestorOf(QApplication::focusWidget()) &&
           asking->appearance() == ui::ViewController::Appearance::Appeared;
  }));
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    return nav->viewControllers().size() == 1 &&
           asking->appearance() == ui::ViewController::Appearance::Disappeared;
  }));
  EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == row(0); }))
      << "the keys are on "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                      : "nothing");
}

TEST_F(Reach, KeysOnARowGoIntoTheTabChosenByCtrlDigit) {
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), row(0));
  key(Qt::Key_2, Qt::ControlModifier);
  ASSERT_EQ(tabs->selectedIndex(), 1);
  QWidget* focus = QApplication::focusWidget();
  EXPECT_TRUE(!focus || focus->isVisible());
  key(Qt::Key_Tab);  // the second tab has nothing else to stop at
  EXPECT_EQ(QApplication::focusWidget(), tabs->tabBar());
}

TEST_F(Reach, TheTabBarTakesArrowsAndEnterAndCtrlDigitsSwitchTabsUnlessAPopUpIsUp) {
  for (int i = 0; i < 4; ++i) key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), tabs->tabBar());
  key(Qt::Key_Right);
  key(Qt::Key_Right);
  EXPECT_EQ(tabs->selectedIndex(), 0) << "arrows only move the ring";
  key(Qt::Key_Return);
  EXPECT_EQ(tabs->selectedIndex(), 2);
  key(Qt::Key_Left);
  key(Qt::Key_Space);
  EXPECT_EQ(tabs->selectedIndex(), 1);

  for (int digit : {1, 3, 2}) {
    key(Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
    EXPECT_EQ(tabs->selectedIndex(), digit - 1);
  }
  auto alert = ui::AlertController::alertControllerWithTitle("Wait", "");
  alert->addAction({"OK", ui::AlertAction::Style::Default, {}});
  tabs->presentViewController(alert, false);
  ASSERT_TRUE(waitUntil([&] { return alert->isVisible(); }));
  key(Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(tabs->selectedIndex(), 1) << "no tab switches under a pop-up";
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !tabs->presentedViewController(); }));
  key(Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(tabs->selectedIndex(), 0);
}

}  // namespace
