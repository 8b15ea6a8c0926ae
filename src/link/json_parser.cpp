/*
 * Parses JSON text, whole or in fragments cut at any point, into a node tree. lexer turns
 * characters into tokens and step turns tokens into nodes; both keep their state in the context,
 * so a token or object may begin in one fragment and end in a later one. The cursor is the node
 * being filled, and parent links take the place of a stack. A context needs json_jpi_init first
 * and json_jpi_free last, which frees the tree too unless the caller has taken it from the cursor.
 */
#include "json_parser.h"

#include <cstdlib>

#include "json_characters.h"
#include "json_require.h"

namespace {

// The numbers matter: lexer moves through hex digits and keyword letters with state + 1 and finds
// the expected letter by state - first, so each run must stay consecutive. Unnamed values such as
// 4, 5 and 8 are the middle of a run.
enum LexState {
  LEX_BETWEEN = 0,
  LEX_STRING = 1,
  LEX_ESCAPE = 2,
  LEX_HEX_1 = 3,
  LEX_HEX_4 = 6,
  LEX_TRUE_R = 7,
  LEX_TRUE_E = 9,
  LEX_FALSE_A = 10,
  LEX_FALSE_E = 13,
  LEX_NULL_U = 14,
  LEX_NULL_L2 = 16,
  LEX_MINUS = 17,
  LEX_ZERO = 18,
  LEX_INTEGER = 19,
  LEX_POINT = 20,
  LEX_FRACTION = 21,
  LEX_EXPONENT = 22,
  LEX_EXPONENT_SIGN = 23,
  LEX_EXPONENT_DIGITS = 24,
};

// Tells what was read last, and so which tokens may follow. The cursor must match: an object in
// the object states, a label in PARSE_AFTER_LABEL and PARSE_AFTER_COLON, an array in the two
// element states.
enum ParseState {
  PARSE_START = 0,
  PARSE_OBJECT_OPENED = 2,
  PARSE_AFTER_MEMBER = 3,
  PARSE_AFTER_OBJECT_COMMA = 4,
  PARSE_AFTER_LABEL = 5,
  PARSE_AFTER_COLON = 6,
  PARSE_ARRAY_ELEMENT = 8,
  PARSE_AFTER_ELEMENT = 9,
  PARSE_DONE = 99,
};

constexpr size_t kTokenCapacity = 8;

// Drops an earlier token's text and starts a number's with its first character, which the lexer
// has already passed.
bool startText(rcs_buffer** text, const char* first) {
  rcs_free(text);
  *text = rcs_create(kTokenCapacity);
  return *text && rcs_catcs(*text, first, 1);
}

// The keyword letters after the first; each lexer state expects one of them.
const char* const kKeywordTail[] = {"rue", "alse", "ull"};

}  // namespace

// Overwrites the fields without freeing what they held, so a used context must go through
// json_jpi_free first.
void json_jpi_init(json_parse_context* context) {
  JSON_REQUIRE(context);
  context->state = PARSE_START;
  context->lex_state = LEX_BETWEEN;
  context->lex_text = nullptr;
  context->position = nullptr;
  context->line = 1;
  context->cursor = nullptr;
}

void json_jpi_free(json_parse_context* context) {
  JSON_REQUIRE(context);
  rcs_free(&context->lex_text);
  // The cursor may be deep in a half-built tree, so the climb finds the root and the whole tree
  // goes. A caller that keeps the tree nulls the cursor beforehand.
  json_node* root = context->cursor;
  while (root && root->parent) root = root->parent;
  json_free_value(&root);
  context->cursor = nullptr;
}

// Returns the next token, or TOKEN_MORE with *position null when the fragment runs out. *lex_state
// and *text then keep the half-read token: after "tr" the state is 8, and a next fragment "ue"
// goes on from there to TOKEN_TRUE.
json_token lexer(const char* fragment, const char** position, int* lex_state, rcs_buffer** text,
                 size_t* line) {
  JSON_REQUIRE(fragment);
  JSON_REQUIRE(position);
  JSON_REQUIRE(lex_state);
  JSON_REQUIRE(text);
  JSON_REQUIRE(line);
  if (!*position) *position = fragment;
  const char*& p = *position;
  for (;;) {
    const char c = *p;
    if (c == '\0') {
      p = nullptr;
      return TOKEN_MORE;
    }
    const int state = *lex_state;
    switch (state) {
      case LEX_BETWEEN:
        ++p;
        switch (c) {
          case '\t':
          case ' ':
            continue;
          case '\n':
          case '\r':
            ++*line;
            continue;
          case '{':
            return TOKEN_BEGIN_OBJECT;
          case '}':
            return TOKEN_END_OBJECT;
          case '[':
            return TOKEN_BEGIN_ARRAY;
          case ']':
            return TOKEN_END_ARRAY;
          case ':':
            return TOKEN_NAME_SEPARATOR;
          case ',':
            return TOKEN_VALUE_SEPARATOR;
          case '"':
            rcs_free(text);
            *text = rcs_create(kTokenCapacity);
            if (!*text) return TOKEN_NO_MEMORY;
            *lex_state = LEX_STRING;
            continue;
          case '-':
            if (!startText(text, &c)) return TOKEN_NO_MEMORY;
            *lex_state = LEX_MINUS;
            continue;
          case '0':
            if (!startText(text, &c)) return TOKEN_NO_MEMORY;
            *lex_state = LEX_ZERO;
            continue;
          case 't':
            *lex_state = LEX_TRUE_R;
            continue;
          case 'f':
            *lex_state = LEX_FALSE_A;
            continue;
          case 'n':
            *lex_state = LEX_NULL_U;
            continue;
          default:
            if (json_is_digit(c)) {
              if (!startText(text, &c)) return TOKEN_NO_MEMORY;
              *lex_state = LEX_INTEGER;
              continue;
            }
            return TOKEN_INVALID;
        }
      case LEX_STRING:
        ++p;
        // Raw control characters are refused. The cast keeps bytes from 0x80 up out of that range
        // where char is signed.
        if (static_cast<unsigned char>(c) < 0x20) return TOKEN_INVALID;
        if (c == '"') {
          *lex_state = LEX_BETWEEN;
          return TOKEN_STRING;
        }
        // The backslash is stored too, so the text stays as written; LEX_ESCAPE checks the next
        // character and keeps an escaped quote from ending the string.
        if (!rcs_catc(*text, c)) return TOKEN_NO_MEMORY;
        if (c == '\\') *lex_state = LEX_ESCAPE;
        continue;
      case LEX_ESCAPE:
        ++p;
        if (!json_is_simple_escape(c) && c != 'u') return TOKEN_INVALID;
        if (!rcs_catc(*text, c)) return TOKEN_NO_MEMORY;
        *lex_state = c == 'u' ? LEX_HEX_1 : LEX_STRING;
        continue;
      // The state counts the digits: 3, 4, 5, 6, then back to LEX_STRING.
      case LEX_HEX_1:
      case LEX_HEX_1 + 1:
      case LEX_HEX_1 + 2:
      case LEX_HEX_4:
        ++p;
        if (!json_is_hex_digit(c)) return TOKEN_INVALID;
        if (!rcs_catc(*text, c)) return TOKEN_NO_MEMORY;
        *lex_state = state == LEX_HEX_4 ? LEX_STRING : state + 1;
        continue;
      case LEX_TRUE_R:
      case LEX_TRUE_R + 1:
      case LEX_TRUE_E:
      case LEX_FALSE_A:
      case LEX_FALSE_A + 1:
      case LEX_FALSE_A + 2:
      case LEX_FALSE_E:
      case LEX_NULL_U:
      case LEX_NULL_U + 1:
      case LEX_NULL_L2: {
        ++p;
        // The state's range picks the word. For "false" the f sets state 10, then a, l, s and e
        // are compared at indexes 0 to 3, and state 13 is the last.
        const int word = state <= LEX_TRUE_E ? 0 : state <= LEX_FALSE_E ? 1 : 2;
        const int first = word == 0 ? LEX_TRUE_R : word == 1 ? LEX_FALSE_A : LEX_NULL_U;
        const int last = word == 0 ? LEX_TRUE_E : word == 1 ? LEX_FALSE_E : LEX_NULL_L2;
        if (c != kKeywordTail[word][state - first]) return TOKEN_INVALID;
        if (state != last) {
          *lex_state = state + 1;
          continue;
        }
        *lex_state = LEX_BETWEEN;
        return word == 0 ? TOKEN_TRUE : word == 1 ? TOKEN_FALSE : TOKEN_NULL;
      }
      // A minus needs a digit. -0 goes to LEX_ZERO, which takes no further digit, so -01 is
      // refused just as 01 is.
      case LEX_MINUS:
        ++p;
        if (!json_is_digit(c)) return TOKEN_INVALID;
        if (!rcs_catc(*text, c)) return TOKEN_NO_MEMORY;
        *lex_state = c == '0' ? LEX_ZERO : LEX_INTEGER;
        continue;
      // At least one digit must follow a point or an exponent sign before the number may end.
      case LEX_POINT:
      case LEX_EXPONENT_SIGN:
        ++p;
        if (!json_is_digit(c)) return TOKEN_INVALID;
        if (!rcs_catc(*text, c)) return TOKEN_NO_MEMORY;
        *lex_state = state == LEX_POINT ? LEX_FRACTION : LEX_EXPONENT_DIGITS;
        continue;
      case LEX_EXPONENT:
        ++p;
        if (c == '+' || c == '-')
          *lex_state = LEX_EXPONENT_SIGN;
        else if (json_is_digit(c))
          *lex_state = LEX_EXPONENT_DIGITS;
        else
          return TOKEN_INVALID;
        if (!rcs_catc(*text, c)) return TOKEN_NO_MEMORY;
        continue;
      // The states in which a number may end. -12.5e3 before a comma passes LEX_MINUS,
      // LEX_INTEGER, LEX_POINT, LEX_FRACTION, LEX_EXPONENT and LEX_EXPONENT_DIGITS; the comma ends
      // it and stays unread for the next call.
      case LEX_ZERO:
      case LEX_INTEGER:
      case LEX_FRACTION:
      case LEX_EXPONENT_DIGITS: {
        int next = -1;
        if (json_is_digit(c) && state != LEX_ZERO)
          next = state;
        else if (c == '.' && (state == LEX_ZERO || state == LEX_INTEGER))
          next = LEX_POINT;
        else if ((c == 'e' || c == 'E') && state != LEX_EXPONENT_DIGITS)
          next = LEX_EXPONENT;
        if (next >= 0) {
          ++p;
          if (!rcs_catc(*text, c)) return TOKEN_NO_MEMORY;
          *lex_state = next;
          continue;
        }
        // The number ends at a delimiter; brackets and commas are the next token.
        if (json_is_white_space(c)) {
          ++p;
          // The line break is consumed here, so LEX_BETWEEN will not see it to count it.
          if (c == '\n' || c == '\r') ++*line;
        } else if (c != ',' && c != ']' && c != '}') {
          ++p;
          return TOKEN_INVALID;
        }
        *lex_state = LEX_BETWEEN;
        return TOKEN_NUMBER;
      }
      default:
        std::fprintf(stderr, "JSON: *state missing: %d\n", state);
        return TOKEN_INVALID;
    }
  }
}

namespace {

// Logs where an unexpected token came and passes result through, so step can return it directly.
int defaulted(const json_parse_context* context, int result) {
  std::fprintf(stderr, "JSON: state %d: defaulted at line %zd\n", context->state,
               static_cast<ssize_t>(context->line));
  return result;
}

// Makes an object or array: the root, or the cursor's new last child.
int open(json_parse_context* context, json_value_type type) {
  json_node* node = json_new_value(type);
  if (!node) return JSON_RESULT_NO_MEMORY;
  // Without a cursor the node becomes the root. A refused node is in no tree, so it is freed here.
  if (context->cursor && json_insert_child(context->cursor, node) != JSON_RESULT_OK) {
    json_free_value(&node);
    return JSON_RESULT_UNEXPECTED;
  }
  context->cursor = node;
  context->state = type == JSON_OBJECT ? PARSE_OBJECT_OPENED : PARSE_ARRAY_ELEMENT;
  return JSON_RESULT_OK;
}

// A scalar value under the cursor; strings and numbers take the token's text.
int addValue(json_parse_context* context, json_token token) {
  json_node* node = nullptr;
  switch (token) {
    case TOKEN_TRUE:
      node = json_new_true();
      break;
    case TOKEN_FALSE:
      node = json_new_false();
      break;
    case TOKEN_NULL:
      node = json_new_null();
      break;
    default:
      node = json_new_value(token == TOKEN_STRING ? JSON_STRING : JSON_NUMBER);
      if (node) {
        // The node is made first, so that the text stays with the context if that fails. Nulling
        // lex_text leaves the text to the node alone, and json_parse_fragment then has nothing to
        // drop.
        node->text = rcs_unwrap(context->lex_text);
        context->lex_text = nullptr;
      }
      break;
  }
  if (!node) return JSON_RESULT_NO_MEMORY;
  if (json_insert_child(context->cursor, node) != JSON_RESULT_OK) {
    json_free_value(&node);
    return JSON_RESULT_UNEXPECTED;
  }
  // A label takes one value, so the cursor climbs back to the object; an array stays the cursor
  // for its next element.
  if (context->cursor->type == JSON_STRING) {
    context->cursor = context->cursor->parent;
    context->state = PARSE_AFTER_MEMBER;
  } else {
    context->state = PARSE_AFTER_ELEMENT;
  }
  return JSON_RESULT_OK;
}

int addLabel(json_parse_context* context) {
  json_node* label = json_new_value(JSON_STRING);
  if (!label) return JSON_RESULT_NO_MEMORY;
  label->text = rcs_unwrap(context->lex_text);
  context->lex_text = nullptr;
  if (json_insert_child(context->cursor, label) != JSON_RESULT_OK) {
    json_free_value(&label);
    return JSON_RESULT_UNEXPECTED;
  }
  // The label becomes the cursor so that the value after the colon is inserted below it.
  context->cursor = label;
  context->state = PARSE_AFTER_LABEL;
  return JSON_RESULT_OK;
}

int close(json_parse_context* context) {
  // step calls this only with the cursor on the container being closed. The root stays the cursor
  // when it closes, which is where the callers find the finished tree.
  json_node* parent = context->cursor->parent;
  if (!parent) {
    context->state = PARSE_DONE;
    return JSON_RESULT_OK;
  }
  // The closed container was a member's value, so the climb passes its label: in {"a":[1]} the ]
  // moves the cursor from the array straight to the object.
  if (parent->type == JSON_STRING) {
    context->cursor = parent->parent;
    if (!context->cursor || context->cursor->type != JSON_OBJECT) return JSON_RESULT_BAD_TREE;
    context->state = PARSE_AFTER_MEMBER;
    return JSON_RESULT_OK;
  }
  if (parent->type == JSON_ARRAY) {
    context->cursor = parent;
    context->state = PARSE_AFTER_ELEMENT;
    return JSON_RESULT_OK;
  }
  return JSON_RESULT_BAD_TREE;
}

bool isScalarToken(json_token token) {
  return token == TOKEN_TRUE || token == TOKEN_FALSE || token == TOKEN_NULL ||
         token == TOKEN_STRING || token == TOKEN_NUMBER;
}

// One token in the current state: JSON_RESULT_OK to go on, or the result that ends the call.
int step(json_parse_context* context, json_token token) {
  switch (context->state) {
    case PARSE_START:
      // A document must open with an object; an array or scalar at the top is malformed.
      if (token == TOKEN_BEGIN_OBJECT) return open(context, JSON_OBJECT);
      if (token == TOKEN_INVALID) return JSON_RESULT_MALFORMED;
      return defaulted(context, JSON_RESULT_MALFORMED);
    case PARSE_OBJECT_OPENED:
    case PARSE_AFTER_MEMBER:
    case PARSE_AFTER_OBJECT_COMMA:
      if (token == TOKEN_MORE) return JSON_RESULT_INCOMPLETE;
      // A label may follow { or a comma but not a member, and } may follow { or a member but not a
      // comma: {} closes, while {"a":1,} is malformed.
      if (token == TOKEN_STRING && context->state != PARSE_AFTER_MEMBER) return addLabel(context);
      if (token == TOKEN_END_OBJECT && context->state != PARSE_AFTER_OBJECT_COMMA)
        return close(context);
      if (token == TOKEN_VALUE_SEPARATOR && context->state == PARSE_AFTER_MEMBER) {
        context->state = PARSE_AFTER_OBJECT_COMMA;
        return JSON_RESULT_OK;
      }
      if (token == TOKEN_INVALID && context->state == PARSE_AFTER_OBJECT_COMMA)
        return JSON_RESULT_ILLEGAL_CHARACTER;
      return defaulted(context, JSON_RESULT_MALFORMED);
    case PARSE_AFTER_LABEL:
      if (token == TOKEN_MORE) return JSON_RESULT_INCOMPLETE;
      if (token == TOKEN_NAME_SEPARATOR) {
        context->state = PARSE_AFTER_COLON;
        return JSON_RESULT_OK;
      }
      return defaulted(context, JSON_RESULT_MALFORMED);
    case PARSE_AFTER_COLON:
    case PARSE_ARRAY_ELEMENT:
      if (token == TOKEN_MORE) return JSON_RESULT_INCOMPLETE;
      if (token == TOKEN_INVALID) return JSON_RESULT_ILLEGAL_CHARACTER;
      if (token == TOKEN_NO_MEMORY && context->state == PARSE_AFTER_COLON)
        return JSON_RESULT_NO_MEMORY;
      if (isScalarToken(token)) return addValue(context, token);
      if (token == TOKEN_BEGIN_OBJECT) return open(context, JSON_OBJECT);
      if (token == TOKEN_BEGIN_ARRAY) return open(context, JSON_ARRAY);
      if (token == TOKEN_END_ARRAY && context->state == PARSE_ARRAY_ELEMENT) return close(context);
      return defaulted(context, JSON_RESULT_MALFORMED);
    case PARSE_AFTER_ELEMENT:
      if (token == TOKEN_MORE) return JSON_RESULT_INCOMPLETE;
      if (token == TOKEN_VALUE_SEPARATOR) {
        context->state = PARSE_ARRAY_ELEMENT;
        return JSON_RESULT_OK;
      }
      if (token == TOKEN_END_ARRAY) return close(context);
      return defaulted(context, JSON_RESULT_MALFORMED);
    case PARSE_DONE:
      // Once the root is closed only white space may follow, which lexer reports as TOKEN_MORE.
      if (token == TOKEN_MORE) return JSON_RESULT_COMPLETE;
      if (token == TOKEN_NO_MEMORY) return JSON_RESULT_NO_MEMORY;
      return JSON_RESULT_MALFORMED;
    default:
      return defaulted(context, JSON_RESULT_UNEXPECTED);
  }
}

}  // namespace

// Feeds tokens to step until the text runs out or step ends the call. Given {"a":1 and then 2},
// the first call stops in LEX_INTEGER with JSON_RESULT_INCOMPLETE; the second appends the 2, ends
// the number 12 at the brace and completes the object.
int json_parse_fragment(json_parse_context* context, const char* fragment) {
  JSON_REQUIRE(context);
  JSON_REQUIRE(fragment);
  if (!context->position) context->position = fragment;
  // lexer nulls position when it runs into the end of the fragment; the second test covers a token
  // that ended exactly there, and an empty fragment.
  while (context->position && *context->position) {
    const json_token token = lexer(fragment, &context->position, &context->lex_state,
                                   &context->lex_text, &context->line);
    const int result = step(context, token);
    // A token text that no node took (a refused string or number) is not kept.
    if (token == TOKEN_STRING || token == TOKEN_NUMBER) rcs_free(&context->lex_text);
    if (result != JSON_RESULT_OK) {
      context->position = nullptr;  // the fragment may not outlive this call
      return result;
    }
  }
  context->position = nullptr;
  return context->state == PARSE_DONE ? JSON_RESULT_COMPLETE : JSON_RESULT_INCOMPLETE;
}

int json_parse_document(json_node** root, const char* text) {
  JSON_REQUIRE(root);
  JSON_REQUIRE(text);
  JSON_REQUIRE(*root == nullptr);
  auto* context = static_cast<json_parse_context*>(std::malloc(sizeof(json_parse_context)));
  if (!context) return JSON_RESULT_NO_MEMORY;
  json_jpi_init(context);
  // Text that stops early gives JSON_RESULT_INCOMPLETE; json_jpi_free then drops the half-built
  // tree and *root stays null.
  int result = json_parse_fragment(context, text);
  if (result == JSON_RESULT_COMPLETE) {
    *root = context->cursor;
    // The tree now belongs to the caller; with the cursor still set, json_jpi_free would free it.
    context->cursor = nullptr;
    result = JSON_RESULT_OK;
  }
  json_jpi_free(context);
  std::free(context);
  return result;
}

int json_stream_parse(std::FILE* file, json_node** root) {
  JSON_REQUIRE(file);
  JSON_REQUIRE(root);
  JSON_REQUIRE(*root == nullptr);
  json_parse_context context;
  json_jpi_init(&context);
  char line[1024];
  int result = JSON_RESULT_INCOMPLETE;
  // Reading goes on after a complete document so that trailing text is checked too: a second
  // object gives JSON_RESULT_MALFORMED. Lines longer than 1023 characters arrive in pieces, which
  // the context joins.
  while ((result == JSON_RESULT_INCOMPLETE || result == JSON_RESULT_COMPLETE) &&
         std::fgets(line, sizeof line, file))
    result = json_parse_fragment(&context, line);
  if (result == JSON_RESULT_COMPLETE) {
    *root = context.cursor;
    context.cursor = nullptr;
    result = JSON_RESULT_OK;
  } else if (result == JSON_RESULT_INCOMPLETE) {
    // The input ended before the root object closed, or held nothing at all.
    result = JSON_RESULT_UNEXPECTED;
  }
  json_jpi_free(&context);
  return result;
}
