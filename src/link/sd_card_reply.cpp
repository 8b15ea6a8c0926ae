/*
 * Turns the text of a card-service reply into plain strings and checked numbers. A caller first
 * uses headEnd to find where the JSON head stops in the received bytes, then passes that head to
 * parse, which copies the known top-level members out of the parser's tree. Numbers stay as text
 * until count checks them, so an absent or malformed one is told apart from zero.
 */
#include "sd_card_reply.h"

#include <cstdlib>
#include <cstring>

#include "link/json_node.h"
#include "link/json_output.h"
#include "link/json_parser.h"

namespace devlink {

namespace {

// The device's single values live in fields of 98 characters.
constexpr size_t kValueLength = 98;

// The text of a string or number value; anything else has none.
std::string valueText(const json_node* label, size_t limit = kValueLength) {
  const json_node* value = label->child;
  if (!value || !value->text || (value->type != JSON_STRING && value->type != JSON_NUMBER))
    return {};
  // Longer text is cut at limit, not rejected.
  return std::string(value->text, strnlen(value->text, limit));
}

std::string decoded(const std::string& stored) {
  char* text = json_unescape(stored.c_str());
  if (!text) return {};
  std::string out = text;
  std::free(text);
  return out;
}

SdCardFile fileOf(const json_node* element) {
  SdCardFile file;
  // File names skip the 98-character cut, since a shortened name would no longer match the file.
  if (const json_node* name = json_find_first_label(element, "file_name"))
    file.name = decoded(valueText(name, SIZE_MAX));
  if (const json_node* size = json_find_first_label(element, "file_size"))
    file.size = valueText(size);
  return file;
}

}  // namespace

std::optional<size_t> SdCardReply::headEnd(std::string_view received) {
  const size_t at = received.find("}\r\n");
  if (at == std::string_view::npos) return std::nullopt;
  return at + 3;
}

SdCardReply SdCardReply::parse(const std::string& head) {
  SdCardReply reply;
  json_node* root = nullptr;
  if (json_parse_document(&root, head.c_str()) != JSON_RESULT_OK) return reply;
  reply.parsed = true;
  // If a key repeats, the later value replaces the earlier one, but a second file_list adds to
  // files.
  for (const json_node* label = root->child; label; label = label->next) {
    const std::string key = label->text ? label->text : "";
    if (key == "cmd") {
      reply.cmd = valueText(label);
    } else if (key == "result") {
      reply.result = valueText(label);
    } else if (key == "file_number") {
      reply.fileNumber = valueText(label);
    } else if (key == "file_size") {
      reply.fileSize = valueText(label);
    } else if (key == "SDtotalBytes") {
      reply.totalBytes = valueText(label);
    } else if (key == "SDfreeBytes") {
      reply.freeBytes = valueText(label);
    } else if (key == "file_list" && label->child && label->child->type == JSON_ARRAY) {
      reply.hasFileList = true;
      for (const json_node* e = label->child->child; e; e = e->next)
        if (e->type == JSON_OBJECT) reply.files.push_back(fileOf(e));
    }
  }
  json_free_value(&root);
  return reply;
}

std::optional<int64_t> SdCardReply::count(const std::string& text, int64_t max) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tests before multiplying, so value cannot overflow: with max 255 and value 25, digit 5 gives
    // 250 / 10 = 25 and passes, digit 6 gives 24 and fails.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace devlink
