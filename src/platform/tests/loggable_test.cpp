/*
 * Checks what may reach the log from request bodies and single fields: secrets become "***" and
 * everything else stays readable.
 */
#include "platform/loggable.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Names match whatever their case, as "Token" shows, and in nested objects and arrays. The
// expected keys are in sorted order, so reflash_key comes before token. A body that isn't JSON is
// logged by its length only: "password=secret" gives "15 bytes".
TEST(LoggableBody, MasksEverySecretAtAnyDepthAndKeepsTheRest) {
  const struct {
    const char* body;
    const char* logged;
  } cases[] = {
      {R"({"oldpassword":"a1","password":"b2","username":"demo"})",
       R"({"oldpassword":"***","password":"***","username":"demo"})"},
      {R"({"id":7,"token":"tok","reflash_key":"rk"})",
       R"({"id":7,"reflash_key":"***","token":"***"})"},
      {R"([{"uid":"PL1","Token":"t"},{"data":{"code":"123456","name":"x"}}])",
       R"([{"Token":"***","uid":"PL1"},{"data":{"code":"***","name":"x"}}])"},
      {R"({"message":"success"})", R"({"message":"success"})"},
      {"password=secret", "15 bytes"},
      {"", "0 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(loggableBody(c.body), c.logged) << c.body;
}

// An empty secret stays empty, so the log still shows that no value was set.
TEST(LoggableValue, MasksTheValueOfASecretFieldOnly) {
  const struct {
    const char* field;
    const char* value;
    const char* logged;
  } cases[] = {
      {"deviceAccessToken", "dev-tok", "***"}, {"lockPwd", "123456", "***"},
      {"share_code", "A1B2", "***"},           {"name", "Front door", "Front door"},
      {"deviceAccessToken", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(loggableValue(QString(c.field), c.value), c.logged);
}

}  // namespace
}  // namespace platform
