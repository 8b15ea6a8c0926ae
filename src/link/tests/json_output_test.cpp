/*
 * Checks the ways JSON leaves the library: a node tree written to a string, a stream or a debug
 * dump, and plain text stripped, formatted, escaped or unescaped. The tree tests build or parse a
 * tree, write it and then free it themselves. The text tests compare whole results, including
 * those for malformed input, which the formatter and the unescaper still turn into output.
 */
#include "link/json_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/json_node.h"
#include "link/json_parser.h"

namespace {

// Takes over a malloc'ed result and frees it. A null result becomes a visible marker, so the
// comparison fails readably instead of building a string from null.
std::string take(char* text) {
  std::string s = text ? text : "<null>";
  std::free(text);
  return s;
}

TEST(JsonOutput, LabelWithoutValueIsRefusedByBothWriters) {
  json_node* object = json_new_object();
  // A string directly under an object is a label, and its value would be its child. Inserting it
  // bare is possible; the gap is found when the tree is written.
  json_insert_child(object, json_new_string("lonely"));
  char* text = nullptr;
  EXPECT_EQ(json_tree_to_string(object, &text), JSON_RESULT_BAD_TREE);
  EXPECT_EQ(text, nullptr);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  EXPECT_EQ(json_stream_output(file.get(), object), JSON_RESULT_BAD_TREE);
  json_free_value(&object);
}

TEST(JsonOutput, StreamOutputWritesALineAndReportsWriteErrors) {
  json_node* root = nullptr;
  ASSERT_EQ(json_parse_document(&root, "{ \"a\" : [ 1 , true ] }"), JSON_RESULT_OK);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  ASSERT_EQ(json_stream_output(file.get(), root), JSON_RESULT_OK);
  std::rewind(file.get());
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, file.get()), nullptr);
  EXPECT_STREQ(line, "{\"a\":[1,true]}\n");

  // Writes to /dev/full fail for lack of space. A line this short fits in the stdio buffer, so the
  // error appears at the flush, and it is reported as JSON_RESULT_NO_MEMORY.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "w"), &std::fclose);
  ASSERT_TRUE(full);
  EXPECT_EQ(json_stream_output(full.get(), root), JSON_RESULT_NO_MEMORY);
  json_free_value(&root);
}

TEST(JsonOutput, DumpShowsOneLinePerNodeAndCutsDeepLevels) {
  json_node* root = nullptr;
  ASSERT_EQ(json_parse_document(&root, "{\"a\":[1,true]}"), JSON_RESULT_OK);
  ::testing::internal::CaptureStdout();
  json_render_tree(root);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "OBJECT: \n> STRING: a\n> > ARRAY: \n> > > NUMBER: 1\n> > > TRUE:\n");
  json_free_value(&root);

  // Indentation grows by two characters a level, so 50000 uncut levels would print about 2.5 GB.
  const std::string deep = "{\"a\":" + std::string(50000, '[') + std::string(50000, ']') + "}";
  ASSERT_EQ(json_parse_document(&root, deep.c_str()), JSON_RESULT_OK);
  ::testing::internal::CaptureStdout();
  json_render_tree(root);
  const std::string dump = ::testing::internal::GetCapturedStdout();
  EXPECT_LT(dump.size(), 10000u);
  EXPECT_NE(dump.find("...\n"), std::string::npos);
  json_free_value(&root);
}

TEST(JsonOutput, StripKeepsStringsWhole) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" { \"a b\" :\t[ 1 ,\r\n 2 ] } ", "{\"a b\":[1,2]}"},
      {"{ \"q\" : \"x \\\" y\" }", "{\"q\":\"x \\\" y\"}"},
      {"{ \"back\\\\\" : \" kept \" }", "{\"back\\\\\":\" kept \"}"},  // \\ is not an escaped quote
      {"", ""},
  };
  for (auto& c : cases) {
    std::string text = c.in;
    json_strip_white_spaces(text.data());
    // Stripping works in place and leaves the std::string's size as it was, so the comparison goes
    // by the terminating zero.
    EXPECT_STREQ(text.c_str(), c.out.c_str());
  }
}

TEST(JsonOutput, FormatIndentsObjects) {
  EXPECT_EQ(take(json_format_string("{\"a\":{\"b\":1}}")), "{\n\t\"a\": {\n\t\t\"b\": 1\n\t}\n}");
  // Arrays add no indentation: the comma is followed by a bare line break.
  EXPECT_EQ(take(json_format_string(" [ 1 , \"x y\" ] ")), "[1,\n\"x y\"]");
  EXPECT_EQ(take(json_format_string("{\"s\":\"a\\\"b, c\"}")), "{\n\t\"s\": \"a\\\"b, c\"\n}");
  // Surplus closing braces must not take the depth below zero, and an unclosed string ending in a
  // backslash is copied up to the end.
  EXPECT_EQ(take(json_format_string("}}\"open \\")), "\n}\n}\"open \\");
}

TEST(JsonOutput, EscapeWritesEveryCharacterClass) {
  EXPECT_EQ(take(json_escape("\\\"/\b\f\n\r\t\x1F\x01 a\xC3\xA9")),
            "\\\\\\\"\\/\\b\\f\\n\\r\\t\\u001f\\u0001 a\xC3\xA9");
  EXPECT_EQ(take(json_escape("")), "");
}

TEST(JsonOutput, UnescapeDecodesToUtf8AndReplacesMalformedEscapes) {
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"\\\"\\/\\\\\\b\\f\\n\\r\\t", "\"/\\\b\f\n\r\t"},
      {"\\u0041\\u00e9\\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
      {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},
      {"\\uDBFF\\uDFFF", "\xF4\x8F\xBF\xBF"},
      {"a\\uD83Dz", "a\xEF\xBF\xBDz"},  // high half alone
      {"\\uD83D\\u0041",
       "\xEF\xBF\xBD"
       "A"},                        // high half, then no low half
      {"\\uDE00", "\xEF\xBF\xBD"},  // low half alone
      {"\\u12", "\xEF\xBF\xBD"},    // too few digits at the end
      {"\\u12x", "\xEF\xBF\xBDx"},
      {"\\q", "\xEF\xBF\xBD"},
      {"end\\", "end\xEF\xBF\xBD"},
      {"\\uD83D\\u12", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(take(json_unescape(c.in)), c.out);
  }
}

}  // namespace
