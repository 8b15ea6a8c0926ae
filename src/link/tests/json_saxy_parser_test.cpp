/*
 * Drives the character-at-a-time JSON parser and checks the events it reports, the index at which
 * it refuses a character and what its end call returns. A Recorder pairs one parser state with
 * handlers that append each event to a list, which a test compares as one joined string. Feeding
 * stops at the first refusal, and the end call settles a token that is still open.
 */
#include "link/json_saxy_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/json_node.h"

namespace json_saxy_parser_test {

// Records each event as a short word, so a table can state the expected sequence.
struct Recorder {
  std::vector<std::string> events;
  json_saxy_state state{};
  json_saxy_handlers handlers{};

  static Recorder& of(void* c) { return *static_cast<Recorder*>(c); }
  static int add(void* c, std::string e) {
    of(c).events.push_back(std::move(e));
    return 0;
  }

  // Lambdas turned into plain function pointers cannot capture, so they find their recorder
  // through the context pointer. It holds the address of this very object: a copied Recorder would
  // still write into the old one.
  Recorder() {
    handlers.context = this;
    handlers.on_object_begin = [](void* c) { return add(c, "{"); };
    handlers.on_object_end = [](void* c) { return add(c, "}"); };
    handlers.on_array_begin = [](void* c) { return add(c, "["); };
    handlers.on_array_end = [](void* c) { return add(c, "]"); };
    handlers.on_string = [](void* c, const char* t) { return add(c, "s:" + std::string(t)); };
    handlers.on_number = [](void* c, const char* t) { return add(c, "n:" + std::string(t)); };
    handlers.on_true = [](void* c) { return add(c, "true"); };
    handlers.on_false = [](void* c) { return add(c, "false"); };
    handlers.on_null = [](void* c) { return add(c, "null"); };
    handlers.on_colon = [](void* c) { return add(c, ":"); };
    handlers.on_comma = [](void* c) { return add(c, ","); };
  }
  // Runs even where a test has already made the end call, so the parser must accept a second one
  // on the same state.
  ~Recorder() { json_saxy_end(&state, &handlers); }

  // Feeds text; the index of the first character not given 1 and its result, or -1 and 1.
  std::pair<int, int> feed(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const int r = json_saxy_parse(&state, &handlers, text[i]);
      if (r != 1) return {static_cast<int>(i), r};
    }
    return {-1, 1};
  }
  std::string joined() const {
    std::string s;
    for (const auto& e : events) s += (s.empty() ? "" : " ") + e;
    return s;
  }
};

TEST(JsonSaxyParser, ReportsTokensInOrder) {
  // Escapes are expected as written, not decoded, so the backslashes come back in the event text.
  struct Case {
    std::string in;
    std::string events;
  } cases[] = {
      {"{\"a\":12}", "{ s:a : n:12 }"},
      {" { \"a\" : [ 1 , -0.5e+3 , true , false , null ] } ",
       "{ s:a : [ n:1 , n:-0.5e+3 , true , false , null ] }"},
      {"[1,[]]", "[ n:1 , [ ] ]"},
      {"[[],[[]],{}]", "[ [ ] , [ [ ] ] , { } ]"},
      {"{\"q\":\"a\\\"b\\u00e9\"}", "{ s:q : s:a\\\"b\\u00e9 }"},
      {"[0,1E5,2.25]", "[ n:0 , n:1E5 , n:2.25 ]"},
      {"} ]", "} ]"},  // nesting is the handlers' business
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Recorder r;
    EXPECT_EQ(r.feed(c.in), std::make_pair(-1, 1));
    EXPECT_EQ(r.joined(), c.events);
  }
}

TEST(JsonSaxyParser, RefusesCharactersTheStateDoesNotList) {
  // The index counts from 0: in 01 the 0 is taken and the 1 at index 1 is refused. For 1e+ it is
  // -1, because each character is allowed where it stands.
  struct Case {
    std::string in;
    int at;
  } cases[] = {
      {"01", 1},      {"-a", 1},          {"{} 1", 3}, {"{1}", 1},  {"1.x", 2}, {"1e+", -1},
      {"\"\\x\"", 2}, {"\"\\u00G0\"", 5}, {"trUe", 2}, {"nul1", 3}, {"@", 0},   {"[,]", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Recorder r;
    const auto [at, result] = r.feed(c.in);
    EXPECT_EQ(at, c.at);
    EXPECT_EQ(result, c.at < 0 ? 1 : JSON_RESULT_ILLEGAL_CHARACTER);
  }
}

TEST(JsonSaxyParser, NumberAtTheEndNeedsADelimiterOrTheEndCall) {
  Recorder r;
  // Nothing closes a number, so after 12 the parser cannot tell whether another digit follows.
  r.feed("12");
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(json_saxy_end(&r.state, &r.handlers), 1);
  EXPECT_EQ(r.joined(), "n:12");

  Recorder inString;
  inString.feed("\"abc");
  EXPECT_EQ(json_saxy_end(&inString.state, &inString.handlers), JSON_RESULT_INCOMPLETE);
  EXPECT_EQ(inString.state.text, nullptr);
}

TEST(JsonSaxyParser, NullHandlersAreSkipped) {
  json_saxy_state state{};
  json_saxy_handlers none{};
  for (char c : std::string("{\"a\":[1,\"x\",true,{}]}"))
    EXPECT_EQ(json_saxy_parse(&state, &none, c), 1);
  EXPECT_EQ(json_saxy_end(&state, &none), 1);
}

TEST(JsonSaxyParser, LongTokenIsCutAtTheLimit) {
  Recorder r;
  std::string doc = "\"" + std::string(JSON_SAXY_TEXT_LIMIT + 10, 'x') + "\"";
  EXPECT_EQ(r.feed(doc), std::make_pair(-1, 1));
  ASSERT_EQ(r.events.size(), 1u);
  // The 2 is the recorder's s: prefix, which leaves one character less than the limit for the
  // text.
  EXPECT_EQ(r.events[0].size(), 2 + JSON_SAXY_TEXT_LIMIT - 1);
  EXPECT_EQ(r.state.text_limit_reached, 1);
}

}  // namespace json_saxy_parser_test
