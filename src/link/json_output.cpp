/*
 * Turns a node tree into compact JSON text, and converts JSON text and single strings between raw,
 * escaped and laid-out forms. json_tree_to_string and json_stream_output share writeTree, which
 * walks the tree and hands pieces to a callback that fills a buffer or writes a file. The text
 * functions work on characters alone and do not check the grammar. Where they fill a buffer, an ok
 * flag stops the work at the first failed append and the partial buffer is freed.
 */
#include "json_output.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "json_characters.h"
#include "json_require.h"
#include "rcs_buffer.h"

namespace {

// Levels below this are summarised in the dump, so a hostile tree cannot exhaust the stack.
constexpr int kRenderMaxDepth = 64;

// A string without a parent counts as a label too, so a lone string node needs a value below it
// and is then written as "a":1.
bool isLabel(const json_node* node) {
  return node->type == JSON_STRING && (!node->parent || node->parent->type == JSON_OBJECT);
}

// Writes the tree in document order without recursion; put(text, length) tells success.
template <class Put>
int writeTree(const json_node* root, Put put) {
  // The parent links serve as the stack. For {"a":[1,2]} the pieces come out as {, the quoted
  // label, a colon, [, 1, a comma, 2, ] and }.
  const json_node* node = root;
  for (;;) {
    // root is exempt because it may have older siblings in a larger tree that is not being
    // written.
    if (node != root && node->previous && !put(",", 1)) return JSON_RESULT_NO_MEMORY;
    const char* text = node->text ? node->text : "";
    bool descend = false;
    bool ok = true;
    switch (node->type) {
      case JSON_NUMBER:
        ok = put(text, std::strlen(text));
        break;
      case JSON_OBJECT:
      case JSON_ARRAY:
        ok = put(node->type == JSON_OBJECT ? "{" : "[", 1);
        descend = true;
        break;
      case JSON_TRUE:
        ok = put("true", 4);
        break;
      case JSON_FALSE:
        ok = put("false", 5);
        break;
      case JSON_NULL:
        ok = put("null", 4);
        break;
      case JSON_STRING:
        ok = put("\"", 1) && put(text, std::strlen(text)) && put("\"", 1);
        if (ok && isLabel(node)) {
          if (!node->child) return JSON_RESULT_BAD_TREE;
          ok = put(":", 1);
        }
        descend = true;
        break;
      default:
        return JSON_RESULT_UNEXPECTED;
    }
    if (!ok) return JSON_RESULT_NO_MEMORY;
    if (descend && node->child) {
      node = node->child;
      continue;
    }
    // Reached from a node with nothing below it, so an empty container closes at once; a filled
    // one closes when the walk climbs back from its last child.
    for (;;) {
      if (node->type == JSON_ARRAY && !put("]", 1)) return JSON_RESULT_NO_MEMORY;
      if (node->type == JSON_OBJECT && !put("}", 1)) return JSON_RESULT_NO_MEMORY;
      // Tested before next, so the siblings of a root inside a larger tree stay out.
      if (node == root || !node->parent) return JSON_RESULT_OK;
      if (node->next) {
        node = node->next;
        break;
      }
      node = node->parent;
    }
  }
}

void indent(rcs_buffer* out, int level, bool& ok) {
  for (int i = 0; i < level; ++i) ok = ok && rcs_catc(out, '\t');
}

// The first byte carries the top bits and each further byte six more: 0x20AC gives E2 82 AC.
// Values reach at most 0x10FFFF, the largest a surrogate pair can yield.
void catUtf8(rcs_buffer* out, uint32_t value, bool& ok) {
  char bytes[4];
  size_t n = 0;
  if (value < 0x80) {
    bytes[n++] = static_cast<char>(value);
  } else if (value < 0x800) {
    bytes[n++] = static_cast<char>(0xC0 | (value >> 6));
    bytes[n++] = static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    bytes[n++] = static_cast<char>(0xE0 | (value >> 12));
    bytes[n++] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (value & 0x3F));
  } else {
    bytes[n++] = static_cast<char>(0xF0 | (value >> 18));
    bytes[n++] = static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    bytes[n++] = static_cast<char>(0x80 | (value & 0x3F));
  }
  ok = ok && rcs_catcs(out, bytes, n);
}

constexpr uint32_t kReplacement = 0xFFFD;

char simpleEscapeValue(char letter) {
  switch (letter) {
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return letter;  // quote, slash, backslash
  }
}

int hexValue(char c) {
  if (json_is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads "\uXXXX" at p; the value, or -1 (with *used the characters that were well-formed).
long readUnicodeEscape(const char* p, size_t* used) {
  *used = 0;
  if (p[0] != '\\' || p[1] != 'u') return -1;
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(p[2 + i]);
    if (digit < 0) {
      *used = 2 + static_cast<size_t>(i);
      return -1;
    }
    value = value * 16 + digit;
  }
  *used = 6;
  return value;
}

}  // namespace

int json_tree_to_string(const json_node* root, char** text) {
  JSON_REQUIRE(root);
  JSON_REQUIRE(text);
  rcs_buffer* out = rcs_create(8);
  if (!out) return JSON_RESULT_NO_MEMORY;
  const int result =
      writeTree(root, [out](const char* s, size_t n) { return rcs_catcs(out, s, n) == 1; });
  if (result != JSON_RESULT_OK) {
    rcs_free(&out);
    return result;
  }
  *text = rcs_unwrap(out);
  return JSON_RESULT_OK;
}

int json_stream_output(std::FILE* file, const json_node* root) {
  JSON_REQUIRE(file);
  JSON_REQUIRE(root);
  // With an item size of 1 fwrite returns a byte count, so a short write shows as a difference.
  const auto put = [file](const char* s, size_t n) { return std::fwrite(s, 1, n, file) == n; };
  const int result = writeTree(root, put);
  // The text written before the failure stays in the file.
  if (result != JSON_RESULT_OK) return result;
  // A full disk shows only when the stream's buffer goes out.
  if (!put("\n", 1) || std::fflush(file) != 0) return JSON_RESULT_NO_MEMORY;
  return JSON_RESULT_OK;
}

void json_render_tree(const json_node* root) {
  JSON_REQUIRE(root);
  json_render_tree_indented(root, 0);
}

void json_render_tree_indented(const json_node* node, int depth) {
  JSON_REQUIRE(node);
  for (int i = 0; i < depth; ++i) std::fputs("> ", stdout);
  const char* text = node->text ? node->text : "";
  switch (node->type) {
    case JSON_STRING:
      std::printf("STRING: %s\n", text);
      break;
    case JSON_NUMBER:
      std::printf("NUMBER: %s\n", text);
      break;
    case JSON_OBJECT:
      std::fputs("OBJECT: \n", stdout);
      break;
    case JSON_ARRAY:
      std::fputs("ARRAY: \n", stdout);
      break;
    case JSON_TRUE:
      std::fputs("TRUE:\n", stdout);
      break;
    case JSON_FALSE:
      std::fputs("FALSE:\n", stdout);
      break;
    case JSON_NULL:
      std::fputs("NULL:\n", stdout);
      break;
  }
  if (!node->child) return;
  // A node at depth 63 still prints itself, but its children would be at 64, so one line of dots
  // stands in for them with the markers they would have had.
  if (depth + 1 >= kRenderMaxDepth) {
    for (int i = 0; i <= depth; ++i) std::fputs("> ", stdout);
    std::fputs("...\n", stdout);
    return;
  }
  for (const json_node* child = node->child; child; child = child->next)
    json_render_tree_indented(child, depth + 1);
}

// The write position never passes the read position, so one buffer serves both. { "a b" : 1 }
// becomes {"a b":1}.
void json_strip_white_spaces(char* text) {
  JSON_REQUIRE(text);
  char* out = text;
  bool inString = false;
  bool escaped = false;
  for (const char* in = text; *in; ++in) {
    const char c = *in;
    if (inString) {
      // The character after a backslash is taken as it is, so an escaped quote does not end the
      // string and a second backslash does not start another escape.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '\t' || c == '\n' || c == '\r' || c == ' ') {
      continue;
    } else if (c == '"') {
      inString = true;
    }
    *out++ = c;
  }
  *out = '\0';
}

// Only braces change the level; brackets are copied as they are, and a comma breaks the line in
// arrays as well. {"a":1,"b":2} becomes four lines, the two members indented by one tab.
char* json_format_string(const char* text) {
  JSON_REQUIRE(text);
  rcs_buffer* out = rcs_create(std::strlen(text));
  if (!out) return nullptr;
  bool ok = true;
  int level = 0;
  for (const char* p = text; *p && ok; ++p) {
    switch (*p) {
      case '\t':
      case '\n':
      case '\r':
      case ' ':
        break;
      case '"':
        ok = rcs_catc(out, '"');
        for (++p; *p && *p != '"' && ok; ++p) {
          ok = rcs_catc(out, *p);
          // An escape is copied as a pair so that \" does not end the string. The p[1] test keeps
          // a final backslash from stepping over the terminator.
          if (*p == '\\' && p[1]) ok = ok && rcs_catc(out, *++p);
        }
        if (!*p)
          --p;  // the text ended inside the string
        else
          ok = ok && rcs_catc(out, '"');
        break;
      case ',':
        ok = rcs_catcs(out, ",\n", 2);
        indent(out, level, ok);
        break;
      case ':':
        ok = rcs_catcs(out, ": ", 2);
        break;
      case '{':
        ok = rcs_catcs(out, "{\n", 2);
        ++level;
        indent(out, level, ok);
        break;
      case '}':
        ok = rcs_catc(out, '\n');
        // A closing brace without an opening one leaves the level at zero.
        if (level > 0) --level;
        indent(out, level, ok);
        ok = ok && rcs_catc(out, '}');
        break;
      default:
        ok = rcs_catc(out, *p);
        break;
    }
  }
  if (!ok) {
    rcs_free(&out);
    return nullptr;
  }
  return rcs_unwrap(out);
}

char* json_escape(const char* text) {
  JSON_REQUIRE(text);
  rcs_buffer* out = rcs_create(std::strlen(text));
  if (!out) return nullptr;
  bool ok = true;
  for (const char* p = text; *p && ok; ++p) {
    // Unsigned, so that bytes from 0x80 up do not compare as less than 0x20 below; UTF-8 text
    // passes through unchanged.
    const auto c = static_cast<unsigned char>(*p);
    switch (c) {
      case '\\':
        ok = rcs_catcs(out, "\\\\", 2);
        break;
      case '"':
        ok = rcs_catcs(out, "\\\"", 2);
        break;
      case '/':
        ok = rcs_catcs(out, "\\/", 2);
        break;
      case '\b':
        ok = rcs_catcs(out, "\\b", 2);
        break;
      case '\f':
        ok = rcs_catcs(out, "\\f", 2);
        break;
      case '\n':
        ok = rcs_catcs(out, "\\n", 2);
        break;
      case '\r':
        ok = rcs_catcs(out, "\\r", 2);
        break;
      case '\t':
        ok = rcs_catcs(out, "\\t", 2);
        break;
      default:
        if (c < 0x20) {
          char escape[7];
          std::snprintf(escape, sizeof escape, "\\u%4.4x", c);
          ok = rcs_catcs(out, escape, 6);
        } else {
          ok = rcs_catc(out, static_cast<char>(c));
        }
        break;
    }
  }
  if (!ok) {
    rcs_free(&out);
    return nullptr;
  }
  return rcs_unwrap(out);
}

std::string json_escape(const std::string& text) {
  char* escaped = json_escape(text.c_str());
  if (!escaped) throw std::bad_alloc();
  std::string out = escaped;
  std::free(escaped);
  return out;
}

char* json_unescape(const char* text) {
  JSON_REQUIRE(text);
  rcs_buffer* out = rcs_create(std::strlen(text));
  if (!out) return nullptr;
  bool ok = true;
  const char* p = text;
  while (*p && ok) {
    if (*p != '\\') {
      ok = rcs_catc(out, *p++);
      continue;
    }
    const char kind = p[1];
    if (json_is_simple_escape(kind)) {
      ok = rcs_catc(out, simpleEscapeValue(kind));
      p += 2;
      continue;
    }
    if (kind != 'u') {  // an unknown escape, or a backslash that ends the text
      catUtf8(out, kReplacement, ok);
      // After a final backslash only that one character is skipped, so the loop still meets the
      // terminator.
      p += kind ? 2 : 1;
      continue;
    }
    size_t used = 0;
    const long value = readUnicodeEscape(p, &used);
    p += used;
    if (value < 0 || (value >= 0xDC00 && value <= 0xDFFF)) {
      catUtf8(out, kReplacement, ok);
    } else if (value >= 0xD800 && value <= 0xDBFF) {
      size_t lowUsed = 0;
      // Only a look ahead: p moves past this escape when it proves to be a low surrogate.
      const long low = readUnicodeEscape(p, &lowUsed);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        p += lowUsed;
        catUtf8(out,
                0x10000 + (static_cast<uint32_t>(value) - 0xD800) * 1024 +
                    (static_cast<uint32_t>(low) - 0xDC00),
                ok);
      } else {
        catUtf8(out, kReplacement, ok);  // what follows is decoded on its own
      }
    } else {
      catUtf8(out, static_cast<uint32_t>(value), ok);
    }
  }
  if (!ok) {
    rcs_free(&out);
    return nullptr;
  }
  return rcs_unwrap(out);
}
