// The window's keyboard road: Escape and Alt+Left leave things, Tab walks the controls with a
// ring on the one the keys go to, Enter presses a button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "platform/application.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/device_orientation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/style.h"
#include "platform/ui/text_field.h"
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

}  // namespace
