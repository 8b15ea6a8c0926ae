// Device replies are parsed into trees; any bytes must parse, print and free cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/json_node.h"
#include "link/json_output.h"
#include "link/json_parser.h"

// Parses the input as a whole document and, if that succeeds, requires its printed form to parse
// again and print identically. Whatever that parse returned, the same text then goes through the
// fragment parser and the string helpers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  json_node* root = nullptr;
  if (json_parse_document(&root, text.c_str()) == JSON_RESULT_OK) {
    char* written = nullptr;
    if (json_tree_to_string(root, &written) == JSON_RESULT_OK) {
      json_node* again = nullptr;
      if (json_parse_document(&again, written) != JSON_RESULT_OK) std::abort();
      char* rewritten = nullptr;
      if (json_tree_to_string(again, &rewritten) != JSON_RESULT_OK) std::abort();
      // The input may be spaced differently from its printed form, so the two printed forms are
      // compared with each other.
      if (std::strcmp(written, rewritten) != 0) std::abort();
      std::free(rewritten);
      json_free_value(&again);
      std::free(written);
    }
    for (json_node* label = root->child; label; label = label->next)
      if (label->child && label->child->text) std::free(json_unescape(label->child->text));
    json_free_value(&root);
  }

  // The same text in two fragments, cut where the first byte says.
  const size_t cut = size ? data[0] % (text.size() + 1) : 0;
  // The cut ranges from 0 to the full size, so either fragment may be empty: first byte 65 in a
  // 5-byte input gives 65 % 6 = 5.
  const std::string first = text.substr(0, cut), second = text.substr(cut);
  json_parse_context context;
  json_jpi_init(&context);
  if (json_parse_fragment(&context, first.c_str()) == JSON_RESULT_INCOMPLETE)
    json_parse_fragment(&context, second.c_str());
  json_jpi_free(&context);

  std::free(json_unescape(text.c_str()));
  std::free(json_escape(text.c_str()));
  std::free(json_format_string(text.c_str()));
  std::string stripped = text;
  // Works in place, hence the copy.
  json_strip_white_spaces(stripped.data());
  return 0;
}
