/*
 * Checks how PushPayload reads fields from an untyped push dictionary: type() accepts a number or
 * numeric text and falls back to 0, while the text accessors fall back to an empty string. The aps
 * name, message and alert are also shortened to fixed limits. Most cases go through parse(), which
 * turns JSON into the map the class takes; the length cases build that map directly.
 */
#include "shell/push_payload.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/bounded_text.h"

namespace {

// JSON that is not an object becomes an empty map, so every field then reads as absent.
PushPayload parse(const char* json) {
  return PushPayload(QJsonDocument::fromJson(json).object().toVariantMap());
}

// A number too large for 64 bits, 1e300, reads as 0 and is not clamped to the largest value.
// Spaces around numeric text are ignored, so " 20 " gives 20.
TEST(PushPayload, TypeIsANumberOrNumericTextAndAbsentReadsZero) {
  const struct {
    const char* json;
    int64_t type;
  } cases[] = {{R"({"type":5})", 5},      {R"({"type":"5"})", 5},
               {R"({"type":-1})", -1},    {R"({})", 0},
               {R"({"type":"x"})", 0},    {R"({"type":null})", 0},
               {R"({"type":[6]})", 0},    {R"({"type":{}})", 0},
               {R"({"type":200})", 200},  {R"({"type":1e300})", 0},
               {R"({"type":" 20 "})", 20}};
  for (const auto& c : cases) EXPECT_EQ(parse(c.json).type(), c.type) << c.json;
}

// "other" and "info" come back exactly as sent: "a,b" is not split here, and splitting or decoding
// is left to the caller.
TEST(PushPayload, ReadsTextsAndTheApsDictionary) {
  const auto payload = parse(R"({"type":0,"uid":"PLDOORBELL0000000001","guid":"g","device":"1",
      "other":"a,b","info":"aW5mbw==","aps":{"name":"Front","message":"Motion","alert":"Hi"}})");
  EXPECT_EQ(payload.uid(), "PLDOORBELL0000000001");
  EXPECT_EQ(payload.guid(), "g");
  EXPECT_EQ(payload.device(), "1");
  EXPECT_EQ(payload.other(), "a,b");
  EXPECT_EQ(payload.info(), "aW5mbw==");
  EXPECT_EQ(payload.apsName(), "Front");
  EXPECT_EQ(payload.apsMessage(), "Motion");
  EXPECT_EQ(payload.apsAlert(), "Hi");
}

// A number is not turned into text: a uid of 12345 reads as empty, not as "12345". An aps that is
// a text or a list hides all the fields inside it.
TEST(PushPayload, FieldsOfTheWrongTypeReadAsAbsent) {
  const auto payload = parse(R"({"uid":12345,"other":["t"],"info":{},"aps":"Front"})");
  EXPECT_EQ(payload.uid(), "");
  EXPECT_EQ(payload.other(), "");
  EXPECT_EQ(payload.info(), "");
  EXPECT_EQ(payload.apsName(), "");
  EXPECT_EQ(payload.apsMessage(), "");
  EXPECT_EQ(parse(R"({"aps":{"name":7,"message":null}})").apsName(), "");
  EXPECT_EQ(parse(R"({"aps":[{"name":"x"}]})").apsName(), "");
}

// Limits count UTF-16 units and include the ellipsis: a name one unit too long keeps limit - 1
// letters plus the ellipsis, which is the limit exactly.
TEST(PushPayload, NamesAndMessagesAreCutAsAPeersAre) {
  const qsizetype name = platform::kMaxPeerNameLength;
  const qsizetype message = platform::kMaxPeerMessageLength;
  // After limit - 2 letters, this pair and an "x" make limit + 1 units. Cutting at limit - 1 would
  // split the pair, so the whole character goes and the result is one unit shorter than the limit.
  const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  const struct {
    const char* field;
    QString sent;
    QString read;
  } cases[] = {
      {"name", QString(name, 'n'), QString(name, 'n')},
      {"name", QString(name + 1, 'n'), QString(name - 1, 'n') + QChar(0x2026)},
      {"name", QString(name - 2, 'n') + face + "x", QString(name - 2, 'n') + QChar(0x2026)},
      {"name", QString(1 << 20, 'n'), QString(name - 1, 'n') + QChar(0x2026)},
      {"message", QString(message, 'm'), QString(message, 'm')},
      {"message", QString(450 << 10, 'm'), QString(message - 1, 'm') + QChar(0x2026)},
      {"alert", QString(450 << 10, 'a'), QString(message - 1, 'a') + QChar(0x2026)},
  };
  for (const auto& c : cases) {
    // One field at a time, so a mix-up between the name's limit and the message's shows in the
    // case concerned.
    const PushPayload payload({{"aps", QVariantMap{{c.field, c.sent}}}});
    const QString read = QString(c.field) == "name"      ? payload.apsName()
                         : QString(c.field) == "message" ? payload.apsMessage()
                                                         : payload.apsAlert();
    EXPECT_EQ(read, c.read) << c.field << " of " << c.sent.size();
  }
}

}  // namespace
