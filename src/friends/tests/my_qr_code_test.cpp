/*
 * Draws users' QR codes and reads them back with the app's own reader, to show that name and id
 * survive the drawing. The same user is checked as the bare code, as the picture on the card and
 * as a grab of the whole card, so a failure tells at which stage the code became unreadable. The
 * remaining tests cover users who get no code and the variant with a logo and the name below.
 */
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPainter>
#include <limits>

#include "account/my_http_manneger.h"
#include "friends/my_qr_code_view.h"
#include "friends/my_qr_code_view_controller.h"
#include "onboarding/qr_code_generator.h"
#include "onboarding/qr_code_reading.h"
#include "platform/testing/wait.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace friends {
namespace {

using platform::testing::waitUntil;

// The user a read code names, as the shell and the add-friend screen read it.
std::pair<QString, int64_t> userOf(const std::optional<QString>& text) {
  // Each failure gives its own text with the id -1, so a mismatch says whether the code or its
  // JSON could not be read.
  if (!text) return {"<no code>", -1};
  const auto decoded = account::MyHttpManneger::base64DecoderWithEncoderString(*text);
  if (!decoded || !decoded->isObject()) return {"<no JSON>", -1};
  const QJsonObject user = decoded->toObject().value("2").toObject();
  return {user.value("a").toString(), user.value("i").toInteger()};
}

// The error correction level the code in the picture was written at; empty when none reads.
std::string levelOf(const QImage& picture) {
  const ZXing::Result result = onboarding::readQRCode(picture);
  return result.isValid() ? result.ecLevel() : std::string();
}

// Adds the white border that a reader needs around a code; a margin of 40 makes the picture 80
// pixels wider and higher.
QImage onWhite(const QImage& image, int margin) {
  QImage out(image.width() + 2 * margin, image.height() + 2 * margin, QImage::Format_RGB32);
  out.fill(Qt::white);
  // The painter is a temporary that ends with this statement, so drawing is finished before the
  // image is returned.
  QPainter(&out).drawImage(margin, margin, image);
  return out;
}

TEST(MyQRCode, ThePlainCodeTheCompositeAndTheCardReadBack) {
  // The names cover text outside Latin, characters that JSON must escape, an emoji that takes two
  // UTF-16 units, and a long name that makes the code denser.
  const QString names[] = {"demo",          QStringLiteral("渡边 さくら"), R"(say "hi")",
                           R"(back\slash)", QStringLiteral("door 🚪 bell"), QString(64, QChar('w'))};
  const int64_t ids[] = {0, int64_t(1) << 31, (int64_t(1) << 53) + 1,
                         std::numeric_limits<int64_t>::max()};
  ui::Window window;
  window.show();
  for (const QString& name : names) {
    for (int64_t id : ids) {
      SCOPED_TRACE(name.toStdString() + " " + std::to_string(id));
      account::UserInfoModel user;
      user.username = name;
      user.user_id = id;
      const QImage plain = MyQRCodeView::createQRCodeWithModel(user);
      ASSERT_FALSE(plain.isNull());
      // The width is a whole number of modules, so none is drawn wider or narrower than the rest.
      EXPECT_EQ(plain.width() % MyQRCodeView::kModule, 0);
      // No quiet zone of its own: the first module row starts with a finder pattern's black.
      EXPECT_EQ(qGray(plain.pixel(0, 0)), 0);
      const std::pair<QString, int64_t> expected{name, id};
      EXPECT_EQ(userOf(onboarding::QRCodeGenerator::readQRCodeFromImage(onWhite(plain, 40))),
                expected);
      // The logo covers about 7 % of the modules: more than level M leaves to spare.
      EXPECT_EQ(levelOf(onWhite(plain, 40)), "Q");

      auto screen = std::make_shared<MyQRCodeViewController>();
      screen->setInfoModel(std::make_shared<account::UserInfoModel>(user));
      window.setRootViewController(std::make_shared<ui::NavigationController>(screen));
      // The card can be read only once the screen has loaded its view.
      ASSERT_TRUE(waitUntil([&] { return screen->isViewLoaded() && screen->qrCodeView(); }));
      const QImage composite = screen->qrCodeView()->qrCodeView()->image().toImage();
      EXPECT_EQ(userOf(onboarding::QRCodeGenerator::readQRCodeFromImage(onWhite(composite, 40))),
                expected);
      EXPECT_EQ(levelOf(onWhite(composite, 40)), "Q");
      const QImage card = screen->qrCodeView()->grab().toImage();
      // Read without onWhite: the card itself has to supply the white border.
      EXPECT_EQ(userOf(onboarding::QRCodeGenerator::readQRCodeFromImage(card)), expected);
      EXPECT_EQ(screen->qrCodeView()->userNameLabel()->text(), name);
    }
  }
}

TEST(MyQRCode, NoNameOrTooLongAPayloadShowsNoCode) {
  account::UserInfoModel nameless;
  // The name stays null, which is what makes the payload, and with it the picture, empty.
  nameless.user_id = 5;
  EXPECT_TRUE(MyQRCodeView::createQRCodeWithModel(nameless).isNull());
  account::UserInfoModel verbose;
  // In Base64 the name alone takes over 5,300 characters, while the largest QR code holds 1,663
  // bytes at level Q.
  verbose.username = QString(4000, QChar('x'));
  EXPECT_TRUE(MyQRCodeView::createQRCodeWithModel(verbose).isNull());
  MyQRCodeView card;
  card.resize(300, 360);
  card.showQRCodeWithUserInfoModel(nameless);
  // The card must take a user without a code and simply show no picture.
  EXPECT_TRUE(card.qrCodeView()->image().isNull());
}

TEST(MyQRCode, TheCodeWithTheNameUnderIt) {
  account::UserInfoModel user;
  user.username = "demo";
  user.user_id = 1001;
  QImage logo(60, 60, QImage::Format_ARGB32);
  logo.fill(Qt::blue);
  const QImage plain = MyQRCodeView::createQRCodeWithModel(user);
  const QImage named = MyQRCodeView::createQRCodeWithModel(user, logo);
  // The name adds a strip of 30 pixels below and leaves the width alone.
  EXPECT_EQ(named.size(), QSize(plain.width(), plain.height() + 30));
  EXPECT_EQ(userOf(onboarding::QRCodeGenerator::readQRCodeFromImage(onWhite(named, 40))),
            (std::pair<QString, int64_t>{"demo", 1001}));
}

}  // namespace
}  // namespace friends
