/*
 * Checks the QR code path from both ends: codes are generated and read back, and the scanner
 * screen is fed camera pictures through scanFrame(). The Scanner fixture builds a window with a
 * navigation stack, picks the simulated camera and collects the posted scan results. What the
 * scanner does with a code depends on the stack below it: with an AddFriendScreen there it posts
 * the text and goes back, without one it keeps the result and stays. The last case covers the menu
 * that opens the scanner and the first setup screen.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "onboarding/add_device_view_controller.h"
#include "onboarding/first_config_view_controller.h"
#include "onboarding/qr_code_generator.h"
#include "onboarding/qr_code_reading.h"
#include "onboarding/qr_code_view_controller.h"
#include "platform/camera.h"
#include "platform/config.h"
#include "platform/notification_center.h"
#include "platform/notification_names.h"
#include "platform/strings.h"
#include "platform/testing/wait.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace onboarding {
namespace {

using platform::testing::waitUntil;

// Sizes are counted in modules: version 1 has 21 a side, plus two of quiet zone on both sides,
// which makes 25. An image of a requested size uses a whole number of pixels per module, so that
// no module comes out wider than its neighbour.
TEST(QRCodeGenerator, MakesWholeModuleImagesThatReadBack) {
  const QImage units = QRCodeGenerator::createQRWithQRString("PLBELL00000000000001");
  EXPECT_EQ(units.width(), 25 + 4);  // version 2 at level M, two-module quiet zone each side
  const QImage small = QRCodeGenerator::createQRWithQRString("hello");
  ASSERT_EQ(small.width(), 25);  // version 1
  const QImage plain = QRCodeGenerator::generateQRCoreImageWithQRCoreString("hello", 150);
  EXPECT_EQ(plain.size(), QSize(150, 150));  // scale 6
  EXPECT_FALSE(plain.hasAlphaChannel());
  // 160 / 25 is 6.4, of which only the whole 6 is used, so the image is 150 wide, smaller than
  // asked for.
  EXPECT_EQ(QRCodeGenerator::generateQRCoreImageWithQRCoreString("hello", 160).size(),
            QSize(150, 150));
  EXPECT_EQ(QRCodeGenerator::readQRCodeFromImage(plain), "hello");

  // The accented letter, the dash and the Chinese character take two or three bytes each in UTF-8,
  // so reading back an equal string shows that the text encoding survives the trip too.
  const QString payload = QString::fromUtf8("{\"a\":\"Zoë\",\"i\":42} – 門");
  const QImage tinted =
      QRCodeGenerator::generateQRCoreImageWithQRCoreString(payload, 300, QColor(18, 150, 219));
  // Giving a colour is what makes the background transparent; the plain image above has no alpha
  // channel.
  EXPECT_TRUE(tinted.hasAlphaChannel());
  EXPECT_EQ(qAlpha(tinted.pixel(0, 0)), 0);  // the quiet zone is see-through
  EXPECT_EQ(QRCodeGenerator::readQRCodeFromImage(tinted), payload);
  EXPECT_EQ(QRCodeGenerator::readQRCodeFromImage(QImage(64, 64, QImage::Format_RGB32)),
            std::nullopt);
}

// The error correction level a code in the picture was written at (transparent parts read as
// white); empty when none reads.
std::string levelOf(const QImage& picture) {
  const ZXing::Result result = readQRCode(picture);
  return result.isValid() ? result.ecLevel() : std::string();
}

// Nothing covers these codes: level M, and the width a level gives is no proof of it.
TEST(QRCodeGenerator, CodesAreWrittenAtLevelM) {
  const QString uid = "PLBELL00000000000001";
  const QImage units = QRCodeGenerator::createQRWithQRString(uid);
  // The unscaled picture has one pixel per module, so it is enlarged eight times for the reader,
  // from 29 to 232 pixels.
  const struct {
    const char* what;
    QImage picture;
  } codes[] = {
      {"units", units.scaled(units.size() * 8)},
      {"plain", QRCodeGenerator::generateQRCoreImageWithQRCoreString(uid, 200)},
      {"tinted",
       QRCodeGenerator::generateQRCoreImageWithQRCoreString(uid, 200, QColor(18, 150, 219))},
  };
  for (const auto& c : codes) EXPECT_EQ(levelOf(c.picture), "M") << c.what;
  // The same text written at Q must read as Q. A levelOf() that answered M for any code would pass
  // the checks above and fail here.
  const QImage atQ =
      QRCodeGenerator::createQRWithQRString(uid, QRCodeGenerator::CorrectionLevel::Q);
  EXPECT_EQ(levelOf(atQ.scaled(atQ.size() * 8)), "Q") << "the level is read, not assumed";
}

// An empty screen that carries the AddFriendScreen type. Pushed below the scanner, it selects the
// path that posts a result.
class AddFriendStandIn : public ui::ViewController, public AddFriendScreen {};

// A 1280 × 720 picture from a file with the code in the middle.
QImage cameraPicture(const QTemporaryDir& dir, const QString& text) {
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(QColor(90, 80, 70));
  QPainter painter(&frame);
  // The code can come out narrower than the 300 asked for, so it is centred by its real width.
  const QImage code = QRCodeGenerator::generateQRCoreImageWithQRCoreString(text, 300);
  painter.drawImage((1280 - code.width()) / 2, (720 - code.height()) / 2, code);
  painter.end();
  // Each call writes over the same file, but the returned picture is already loaded into memory,
  // so one made earlier keeps its content.
  const QString path = dir.filePath("frame.png");
  frame.save(path);
  return QImage(path);
}

// The observer and the camera outcome are process-wide, so they are set for each case and cleared
// after it. The screens are built by show(), not by SetUp(), because the stack differs from case
// to case.
class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    auto config = platform::Config::get();
    config.extra["camera.backend"] = "sim";
    platform::Config::set(config);
    platform::SimulatedCamera::setOutcome({});
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::notifications::scanQRCodeResult, [this](const platform::Notification& n) {
          posted_.push_back(
              n.userInfo.value(platform::notifications::scanQRCodeResultKey).toString());
          // Runs inside the post, while the scanner is still handling its result, and takes the
          // scanner off the stack at that moment.
          if (replaceStack_) navigation_->setViewControllers({root_}, false);
        });
  }
  void TearDown() override {
    platform::SimulatedCamera::setOutcome({});
    platform::NotificationCenter::defaultCenter().removeObserver(this);
  }
  ui::AlertController* alert() const {
    return dynamic_cast<ui::AlertController*>(navigation_->presentedViewController());
  }

  // Builds a fresh stack on each call: root, then the friend screen if wanted, then the scanner on
  // top. Waiting for a width as well as for loading means the layout has been done before a case
  // uses the scan square.
  QRCodeViewController* show(bool withFriendScreen) {
    root_ = std::make_shared<ui::ViewController>();
    navigation_ = std::make_shared<ui::NavigationController>(root_);
    window_ = std::make_unique<ui::Window>();
    window_->setRootViewController(navigation_);
    window_->show();
    if (withFriendScreen) {
      friend_ = std::make_shared<AddFriendStandIn>();
      navigation_->pushViewController(friend_, false);
    }
    scanner_ = std::make_shared<QRCodeViewController>();
    navigation_->pushViewController(scanner_, false);
    EXPECT_TRUE(waitUntil([&] { return scanner_->isViewLoaded() && scanner_->width() > 0; }));
    return scanner_.get();
  }

  QTemporaryDir dir_;
  std::vector<QString> posted_;
  bool replaceStack_ = false;
  std::shared_ptr<ui::ViewController> root_, friend_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<QRCodeViewController> scanner_;
  // Declared last and so destroyed first, before the fixture lets go of the screens it displays.
  std::unique_ptr<ui::Window> window_;
};

TEST_F(Scanner, WithAnAddFriendScreenPostsTheCodeOnceAndReturnsThere) {
  auto* scanner = show(true);
  auto* camera = dynamic_cast<platform::SimulatedCamera*>(scanner->camera());
  ASSERT_TRUE(camera);
  EXPECT_TRUE(camera->running());
  const QImage picture = cameraPicture(dir_, "friend-code");
  // Two frames with the same code, as a running camera would deliver them: the first takes the
  // result, so the second must not post again.
  scanner->scanFrame(picture);
  scanner->scanFrame(picture);
  EXPECT_EQ(posted_, std::vector<QString>{"friend-code"});
  EXPECT_FALSE(camera->running()) << "stopped by the result";
  // The return is waited for, since it need not be finished when scanFrame() comes back.
  ASSERT_TRUE(waitUntil([&] { return navigation_->topViewController() == friend_.get(); }));
}

TEST_F(Scanner, ACameraThatCannotBeUsedIsToldAndItsAlertLeaves) {
  using Access = platform::Camera::Access;
  // An outcome has two parts: the access found at the start, and the failure that follows once the
  // camera runs. The first three cases are refused at once, so the scan square is never built; the
  // other three get past that and lose the camera later.
  struct Case {
    const char* name;
    platform::SimulatedCamera::Outcome outcome;
    const char* text;  // the alert's title and message keys, without "Title" and "Message"
    bool squareShown;
  };
  const Case cases[] = {
      {"not allowed", {Access::Denied, {}}, "CameraDenied", false},
      {"no camera", {Access::None, {}}, "CameraNone", false},
      {"busy", {Access::Busy, {}}, "CameraBusy", false},
      {"fails denied once started", {Access::Authorized, Access::Denied}, "CameraDenied", true},
      {"gone once started", {Access::Authorized, Access::None}, "CameraNone", true},
      {"fails busy once started", {Access::Authorized, Access::Busy}, "CameraBusy", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SimulatedCamera::setOutcome(c.outcome);
    auto* scanner = show(true);
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_EQ(alert()->title(), platform::Strings::get(QString(c.text) + "Title"));
    EXPECT_EQ(alert()->message(), platform::Strings::get(QString(c.text) + "Message"));
    // This has to be an ASSERT, since the lines below take the first action and click the first
    // button.
    ASSERT_EQ(alert()->actions().size(), 1u);
    EXPECT_EQ(alert()->actions()[0].title, platform::Strings::get("ConfigViewLanguage31"));
    EXPECT_FALSE(scanner->camera());
    EXPECT_EQ(scanner->scanLine() != nullptr, c.squareShown);
    scanner->scanFrame(cameraPicture(dir_, "friend-code"));
    EXPECT_TRUE(posted_.empty()) << "nothing is read once refused";
    QTest::mouseClick(alert()->buttonAt(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigation_->topViewController() == friend_.get(); }));
    // Lets go of the old scanner before the next round replaces the root, the stack and the window
    // around it.
    scanner_.reset();
  }
}

// The result counts as taken although nobody is told, which keeps later frames from being handled
// as new ones.
TEST_F(Scanner, WithoutOneItPostsNothingAndStays) {
  auto* scanner = show(false);
  scanner->scanFrame(cameraPicture(dir_, "friend-code"));
  EXPECT_TRUE(scanner->resultTaken());
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(navigation_->topViewController(), scanner);
}

TEST_F(Scanner, ACodeOutsideTheSquareIsNotRead) {
  auto* scanner = show(true);
  QImage frame(1280, 720, QImage::Format_RGB32);
  frame.fill(Qt::gray);
  QPainter painter(&frame);
  // This code is readable in itself, but it lies in the top left corner of the frame, away from
  // the middle where the square is.
  painter.drawImage(0, 0, QRCodeGenerator::generateQRCoreImageWithQRCoreString("corner", 150));
  painter.end();
  scanner->scanFrame(frame);
  EXPECT_FALSE(scanner->resultTaken());
  EXPECT_TRUE(posted_.empty());
}

TEST_F(Scanner, AnObserverThatReplacesTheStackIsLeftAsItSetIt) {
  replaceStack_ = true;
  auto* scanner = show(true);
  scanner->scanFrame(cameraPicture(dir_, "user-code"));
  EXPECT_EQ(posted_, std::vector<QString>{"user-code"});
  // Lets queued work run first, so that a late return to the friend screen would be seen. The
  // stack must still be the single root the observer set.
  ASSERT_TRUE(platform::testing::drainMainQueue());
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
  EXPECT_EQ(navigation_->topViewController(), root_.get());
}

TEST_F(Scanner, ScanLineTurnsAtHalfTheSquare) {
  auto* scanner = show(false);
  // The counter climbs to half the square's width less 3, then falls. A square 240 wide, for
  // instance, would turn at 117.
  const int turn = int(scanner->scanRect().width() / 2.0) - 3;
  ASSERT_TRUE(waitUntil([&] { return scanner->scanNum() == turn; }));
  ASSERT_TRUE(waitUntil([&] { return scanner->scanNum() < turn; }));
}

TEST_F(Scanner, AddDeviceMenuPushesOneScreenPerTap) {
  root_ = std::make_shared<ui::ViewController>();
  navigation_ = std::make_shared<ui::NavigationController>(root_);
  window_ = std::make_unique<ui::Window>();
  window_->setRootViewController(navigation_);
  window_->show();
  auto menu = std::make_shared<AddDeviceViewController>();
  navigation_->pushViewController(menu, false);
  ASSERT_TRUE(waitUntil([&] {
    return menu->isViewLoaded() && menu->addTableView()->cellForRow({1, 0});
  }));
  // Two taps with no event handling between them, as in a quick double tap. The stack must hold
  // root, menu and one new screen, hence the 3 below.
  menu->didSelectRow(menu->addTableView(), {1, 0});
  menu->didSelectRow(menu->addTableView(), {1, 0});
  EXPECT_EQ(navigation_->viewControllers().size(), 3u);
  auto* first = dynamic_cast<FirstConfigViewController*>(navigation_->topViewController());
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isAddDevice());
  // Back on the menu a tap has to work again, so the guard against double taps must not outlast
  // the pushed screen.
  navigation_->popViewController(false);
  ASSERT_TRUE(waitUntil([&] { return menu->addTableView()->cellForRow({0, 0}); }));
  menu->didSelectRow(menu->addTableView(), {0, 0});
  EXPECT_TRUE(dynamic_cast<QRCodeViewController*>(navigation_->topViewController()));
}

}  // namespace
}  // namespace onboarding
