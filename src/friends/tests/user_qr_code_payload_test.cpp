/*
 * Encodes names and ids, decodes the text with the app's own Base64 reader and compares the
 * fields, without drawing a code. It also pins the format of the text itself.
 */
#include "friends/user_qr_code_payload.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QRegularExpression>
#include <limits>

#include "account/my_http_manneger.h"

namespace friends {
namespace {

TEST(UserQRCodePayload, EveryNameAndIdComesBackExactlyFromOneBase64Line) {
  const QString names[] = {"demo",          QStringLiteral("渡边 さくら"), R"(say "hi")",
                           R"(back\slash)", QStringLiteral("door 🚪 bell"), QString(64, QChar('w'))};
  // 2^53 + 1 is the first integer a double cannot hold: it would come back as 9007199254740992,
  // one too small.
  const int64_t ids[] = {0, int64_t(1) << 31, (int64_t(1) << 53) + 1,
                         std::numeric_limits<int64_t>::max()};
  // Refuses line breaks and the URL-safe alphabet, and allows at most two padding signs.
  const QRegularExpression base64Line("^[A-Za-z0-9+/]+={0,2}$");
  for (const QString& name : names) {
    for (int64_t id : ids) {
      SCOPED_TRACE(name.toStdString() + " " + std::to_string(id));
      const auto text = UserQRCodePayload::encode(name, id);
      ASSERT_TRUE(text);
      EXPECT_TRUE(base64Line.match(*text).hasMatch());
      EXPECT_EQ(text->size() % 4, 0);
      const auto decoded = account::MyHttpManneger::base64DecoderWithEncoderString(*text);
      ASSERT_TRUE(decoded && decoded->isObject());
      const QJsonObject code = decoded->toObject();
      EXPECT_EQ(code.value("1").toInteger(), 1000);
      const QJsonObject user = code.value("2").toObject();
      // Exactly these two keys: a further field would make the code denser.
      EXPECT_EQ(user.keys(), (QStringList{"a", "i"}));
      EXPECT_EQ(user.value("a").toString(), name);
      EXPECT_EQ(user.value("i").toInteger(), id);
      // Pretty-printed: the JSON spans lines.
      EXPECT_TRUE(QByteArray::fromBase64(text->toLatin1()).contains('\n'));
    }
  }
}

TEST(UserQRCodePayload, ARecordWithoutANameHasNoCode) {
  EXPECT_FALSE(UserQRCodePayload::encode(QString(), 5));
  // An empty name is not a null one, so it still gets a code.
  EXPECT_TRUE(UserQRCodePayload::encode(QStringLiteral(""), 5));
}

}  // namespace
}  // namespace friends
