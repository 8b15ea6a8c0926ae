/*
 * Covers the JSON parser, the node tree it builds and the growable text buffer. Documents are
 * parsed whole, in two fragments through a json_parse_context, or from a FILE, and the resulting
 * trees are compared by writing them back to text. A context goes through json_jpi_init, one or
 * more fragments and json_jpi_free, and its cursor leads to the root once the document is
 * complete. The tree tests then build and take apart a tree by hand to fix who owns a node after
 * an insertion succeeds or is refused.
 */
#include "link/json_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/json_node.h"
#include "link/json_output.h"
#include "link/rcs_buffer.h"

namespace {

// Owns a tree for the length of a scope, so that a failed ASSERT, which returns early, still frees
// it. A null root is fine, as after a failed parse. Do not copy one: both copies would free the
// same root.
struct Tree {
  json_node* root = nullptr;
  ~Tree() { json_free_value(&root); }
};

// A failed write is recorded as a test failure and yields an empty string, so the caller carries
// on to its own comparison.
std::string text(const json_node* root) {
  char* out = nullptr;
  EXPECT_EQ(json_tree_to_string(root, &out), JSON_RESULT_OK);
  std::string s = out ? out : "";
  std::free(out);
  return s;
}

// The arrays sit under a label because a document's root has to be an object.
std::string deepArrays(int depth) {
  return "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

// Numbers are kept as their text, which is why 1e400 and integers beyond 64 bits come back
// unchanged. The 100000 nested arrays would strain the call stack if parsing, writing or freeing
// recursed once per level.
TEST(JsonTreeParser, WellFormedDocumentsRoundTrip) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"{}", "{}"},
      {" { \"a\" : [ 1 , true ] } ", "{\"a\":[1,true]}"},
      {"{\"s\":\"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t\"}",
       "{\"s\":\"q\\\" b\\\\ s\\/ \\b\\f\\n\\r\\t\"}"},
      {"{\"u\":\"\\u00e9\\uD83D\\uDE00\"}", "{\"u\":\"\\u00e9\\uD83D\\uDE00\"}"},
      {"{\"\xC3\xA9\":\"\xF0\x9F\x98\x80\"}", "{\"\xC3\xA9\":\"\xF0\x9F\x98\x80\"}"},
      {"{\"n\":[0,-0,1.5e+10,-12.25E-3,0.5,9223372036854775807,-9223372036854775809,1e400]}",
       "{\"n\":[0,-0,1.5e+10,-12.25E-3,0.5,9223372036854775807,-9223372036854775809,1e400]}"},
      {"{\"a\":{},\"b\":[],\"c\":[[],{}],\"d\":null,\"e\":false}",
       "{\"a\":{},\"b\":[],\"c\":[[],{}],\"d\":null,\"e\":false}"},
      {"{\"a\":[1,]}", "{\"a\":[1]}"},  // a comma before "]" is let through
      {"{\"a\":1}\r\n", "{\"a\":1}"},
      {"{\"\":\"\"}", "{\"\":\"\"}"},
      {deepArrays(100000), deepArrays(100000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.substr(0, 80));
    Tree tree;
    ASSERT_EQ(json_parse_document(&tree.root, c.in.c_str()), JSON_RESULT_OK);
    const std::string written = text(tree.root);
    EXPECT_EQ(written, c.out);
    // What was written must itself parse and write out identically, also where the first pass
    // changed the text, as with [1,].
    Tree again;
    ASSERT_EQ(json_parse_document(&again.root, written.c_str()), JSON_RESULT_OK);
    EXPECT_EQ(text(again.root), c.out);
  }
}

// Text that stops too soon is INCOMPLETE, but blanks alone are MALFORMED. A valid token in the
// wrong place is MALFORMED and a character that cannot begin one there is ILLEGAL_CHARACTER:
// compare {"a":1,} with {"a":1,@}. The comma let through before "]" is not let through before "}".
TEST(JsonTreeParser, BadTextGivesItsResultAndNoTree) {
  struct Case {
    const char* in;
    int result;
  } cases[] = {
      {"", JSON_RESULT_INCOMPLETE},
      {"   ", JSON_RESULT_MALFORMED},
      {"[1]", JSON_RESULT_MALFORMED},
      {"\"a\"", JSON_RESULT_MALFORMED},
      {"{\"a\":1", JSON_RESULT_INCOMPLETE},
      {"{\"a", JSON_RESULT_INCOMPLETE},
      {"{\"a\":1,}", JSON_RESULT_MALFORMED},
      {"{,}", JSON_RESULT_MALFORMED},
      {"{\"a\":1} x", JSON_RESULT_MALFORMED},
      {"{}{}", JSON_RESULT_MALFORMED},
      {"{\"a\" 1}", JSON_RESULT_MALFORMED},
      {"{\"a\":1 2}", JSON_RESULT_MALFORMED},
      {"{\"a\":[,1]}", JSON_RESULT_MALFORMED},
      {"{\"a\":[1 2]}", JSON_RESULT_MALFORMED},
      {"{\"a\":]}", JSON_RESULT_MALFORMED},
      {"{1:2}", JSON_RESULT_MALFORMED},
      {"{\"a\":\"x\ny\"}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":[\"x\ty\"]}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":01}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":-}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":1.}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":1e}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":1x}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":tru}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":\"\\x\"}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":\"\\u12G4\"}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":1,@}", JSON_RESULT_ILLEGAL_CHARACTER},
      {"{\"a\":[@]}", JSON_RESULT_ILLEGAL_CHARACTER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Tree tree;
    EXPECT_EQ(json_parse_document(&tree.root, c.in), c.result);
    // Whatever was built before the error has to be released by the parser, since the caller gets
    // no pointer to it.
    EXPECT_EQ(tree.root, nullptr);
  }
}

TEST(JsonTreeParser, ParsedTreeHasLabelsHoldingValues) {
  Tree tree;
  ASSERT_EQ(json_parse_document(&tree.root, "{\"a\":1,\"b\":\"x\\u0041\",\"a\":2}"), 1);
  ASSERT_EQ(tree.root->type, JSON_OBJECT);
  // A label is a string node under the object, and its value is the label's one child, not its
  // sibling.
  const json_node* a = json_find_first_label(tree.root, "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type, JSON_STRING);
  ASSERT_NE(a->child, nullptr);
  EXPECT_EQ(a->child->type, JSON_NUMBER);
  EXPECT_STREQ(a->child->text, "1");  // the first of two equal labels
  EXPECT_EQ(a->child, a->last_child);
  EXPECT_STREQ(json_find_first_label(tree.root, "b")->child->text, "x\\u0041");
  EXPECT_EQ(json_find_first_label(tree.root, "c"), nullptr);
  EXPECT_EQ(json_find_first_label(tree.root, "A"), nullptr);
}

TEST(JsonTreeParser, FragmentsSplitAnywhereGiveTheSameTree) {
  const std::string doc =
      "{\"label\":[\"s\\\"t\\u00e9\",-12.5e+3,0,true,false,null,{\"x\":{}}],\"n\":42}\r\n";
  Tree whole;
  ASSERT_EQ(json_parse_document(&whole.root, doc.c_str()), JSON_RESULT_OK);
  const std::string expected = text(whole.root);
  for (size_t cut = 1; cut < doc.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string first = doc.substr(0, cut), second = doc.substr(cut);
    json_parse_context context;
    json_jpi_init(&context);
    const int r1 = json_parse_fragment(&context, first.c_str());
    // The document ends in a brace, a carriage return and a line feed, so a cut at size - 2 or
    // later leaves the closing brace in the first fragment. That fragment is then complete
    // already, and the white space that follows must not change the result.
    EXPECT_EQ(r1, cut >= doc.size() - 2 ? JSON_RESULT_COMPLETE : JSON_RESULT_INCOMPLETE);
    EXPECT_EQ(json_parse_fragment(&context, second.c_str()), JSON_RESULT_COMPLETE);
    EXPECT_EQ(text(context.cursor), expected);
    json_jpi_free(&context);
  }
}

TEST(JsonTreeParser, LabelSplitOverTwoFragmentsHoldsBothParts) {
  json_parse_context context;
  json_jpi_init(&context);
  EXPECT_EQ(json_parse_fragment(&context, "{\"ab"), JSON_RESULT_INCOMPLETE);
  EXPECT_EQ(json_parse_fragment(&context, "c\":1}"), JSON_RESULT_COMPLETE);
  EXPECT_NE(json_find_first_label(context.cursor, "abc"), nullptr);
  json_jpi_free(&context);
}

TEST(JsonTreeParser, CountsCarriageReturnAndLineFeedAsTwoLines) {
  json_parse_context context;
  json_jpi_init(&context);
  EXPECT_EQ(json_parse_fragment(&context, "{\r\n\"a\"\n x"), JSON_RESULT_MALFORMED);
  // Lines count from 1: the carriage return, the line feed after it and the later line feed each
  // add one, giving 4. The stray x, where a colon is due, stops the parse there.
  EXPECT_EQ(context.line, 4u);
  json_jpi_free(&context);
}

TEST(JsonTreeParser, StreamParseReadsLinesOfAnyLength) {
  // Long enough that a reader with a modest fixed line buffer has to take the line in several
  // pieces.
  const std::string longValue(5000, 'v');
  struct Case {
    std::string content;
    int result;
  } cases[] = {
      {"{\"a\":\n[1,\n2]}\n\n", JSON_RESULT_OK},
      {"{\"long\":\"" + longValue + "\"}\n", JSON_RESULT_OK},
      {"{\"a\":[1,\n", JSON_RESULT_UNEXPECTED},
      {"", JSON_RESULT_UNEXPECTED},
      {"{}\n]", JSON_RESULT_MALFORMED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 40));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(file);
    std::fputs(c.content.c_str(), file.get());
    std::rewind(file.get());
    Tree tree;
    // A file that ends too early, even an empty one, gives UNEXPECTED where json_parse_document
    // would say INCOMPLETE.
    EXPECT_EQ(json_stream_parse(file.get(), &tree.root), c.result);
    EXPECT_EQ(tree.root != nullptr, c.result == JSON_RESULT_OK);
  }
}

// An insertion that succeeds hands the child to the tree; one that is refused leaves it unattached
// and the caller's to reuse or free. Objects take labels, a label takes one value, and numbers and
// literals take no children.
TEST(JsonTree, InsertionFollowsTheGrammar) {
  Tree object{json_new_object()};
  json_node* number = json_new_number("1");
  EXPECT_EQ(json_insert_child(object.root, number), JSON_RESULT_BAD_TREE);
  EXPECT_EQ(number->parent, nullptr);
  json_node* label = json_new_string("l");
  EXPECT_EQ(json_insert_child(label, number), JSON_RESULT_OK);
  json_node* array = json_new_array();
  EXPECT_EQ(json_insert_child(array, label), JSON_RESULT_BAD_TREE);  // a label with a value
  json_node* t = json_new_true();
  EXPECT_EQ(json_insert_child(number, t), JSON_RESULT_BAD_TREE);
  json_node* null = json_new_null();
  EXPECT_EQ(json_insert_child(t, null), JSON_RESULT_BAD_TREE);
  // Both attempts to attach other nodes to t and number failed, so null belongs to no tree and
  // needs its own free.
  json_free_value(&null);
  EXPECT_EQ(json_insert_child(object.root, label), JSON_RESULT_OK);
  EXPECT_EQ(json_insert_child(array, t), JSON_RESULT_OK);
  // Creates the label itself, so the caller passes just the value.
  EXPECT_EQ(json_insert_pair_into_object(object.root, "arr", array), JSON_RESULT_OK);
  EXPECT_EQ(json_insert_pair_into_object(object.root, "s", json_new_string("v")), JSON_RESULT_OK);
  json_node* bad = json_new_string("has a value");
  json_insert_child(bad, json_new_number("2"));
  EXPECT_EQ(json_insert_pair_into_object(object.root, "x", bad), JSON_RESULT_BAD_TREE);
  EXPECT_EQ(bad->parent, nullptr);  // refused: still the caller's
  json_free_value(&bad);
  EXPECT_EQ(bad, nullptr);
  // No trace of "x" may remain: the refused pair must not leave its label behind in the object.
  EXPECT_EQ(text(object.root), "{\"l\":1,\"arr\":[true],\"s\":\"v\"}");

  json_node* middle = json_find_first_label(object.root, "arr");
  // Freeing a node inside a tree also unlinks it, and a label takes its value along. The middle,
  // the first and finally the sole remaining child go in turn, so sibling links and both end
  // pointers of the object are exercised.
  json_free_value(&middle);
  EXPECT_EQ(text(object.root), "{\"l\":1,\"s\":\"v\"}");
  json_node* first = object.root->child;
  json_free_value(&first);
  json_node* last = object.root->last_child;
  json_free_value(&last);
  EXPECT_EQ(object.root->child, nullptr);
  EXPECT_EQ(object.root->last_child, nullptr);
  EXPECT_EQ(text(object.root), "{}");
}

TEST(RcsBuffer, AppendsGrowsShrinksAndUnwraps) {
  // A buffer created with capacity zero must still be able to grow.
  rcs_buffer* b = rcs_create(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(rcs_catcs(b, "ab\0cd", 5), 1);
  EXPECT_EQ(rcs_length(b), 2u);  // stopped at the zero, and counted only what it copied
  EXPECT_STREQ(b->text, "ab");
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(rcs_catc(b, 'x'), 1);
  EXPECT_EQ(rcs_length(b), 100002u);
  // Growth may overshoot, but the capacity has to stay below four times the length.
  EXPECT_LT(b->capacity, 4 * rcs_length(b));
  EXPECT_EQ(rcs_resize(b, 3), 1);
  EXPECT_EQ(rcs_length(b), 3u);
  EXPECT_STREQ(b->text, "abx");
  // Unwrapping ends the buffer and passes its text to the caller, who frees that and no longer
  // uses b.
  char* out = rcs_unwrap(b);
  EXPECT_STREQ(out, "abx");
  std::free(out);
  rcs_buffer* none = nullptr;
  rcs_free(&none);
  rcs_buffer* other = rcs_create(4);
  rcs_free(&other);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
