/*
 * Steps a numbered state by one character per call and raises an event when a token is finished.
 * json_saxy_parse wraps the caller's json_saxy_state in a short-lived Step, whose run chooses the
 * next state, and string and number text gathers in that state between calls. A number has no
 * closing mark, so the character after it ends it, and json_saxy_end must be called to report one
 * that stands last in the input.
 */
#include "json_saxy_parser.h"

#include "json_characters.h"
#include "json_node.h"
#include "json_require.h"

namespace saxy {

// The values are part of the logic: run adds 1 to walk through hex digits and keyword letters, so
// 4, 5, 8, 11, 12 and 15 are reached without a name. SAXY_BETWEEN must stay 0 because parsing
// starts from a zeroed json_saxy_state.
enum SaxyState {
  SAXY_BETWEEN = 0,
  SAXY_STRING = 1,
  SAXY_ESCAPE = 2,
  SAXY_HEX_1 = 3,
  SAXY_HEX_4 = 6,
  SAXY_TRUE_R = 7,
  SAXY_TRUE_E = 9,
  SAXY_FALSE_A = 10,
  SAXY_FALSE_E = 13,
  SAXY_NULL_U = 14,
  SAXY_NULL_L2 = 16,
  SAXY_ZERO = 17,
  SAXY_POINT = 18,
  SAXY_FRACTION = 19,
  SAXY_EXPONENT = 20,
  SAXY_EXPONENT_DIGITS = 21,
  SAXY_EXPONENT_SIGN = 22,
  SAXY_MINUS = 23,
  SAXY_INTEGER = 24,
  SAXY_OBJECT_OPENED = 25,
  SAXY_AFTER_CLOSE = 26,
  SAXY_AFTER_COMMA = 27,
};

// Indexed by state minus SAXY_TRUE_R: state 10 gives index 3, the "a" expected after "f", and
// state 16 gives index 9, the last "l".
constexpr char kKeywordTail[] =
    "rue"
    "alse"
    "ull";  // the letters states 7 to 16 expect

// Borrows both pointers for a single call and owns neither; what must survive until the next
// character is kept in json_saxy_state.
class Step {
 public:
  Step(json_saxy_state* s, const json_saxy_handlers* h) : s_(s), h_(h) {}

  void event(int (*handler)(void*)) const {
    if (handler) handler(h_->context);
  }
  // Frees the text once the handler returns, and also when no handler is set, so a handler that
  // needs the text later must copy it.
  void textEvent(int (*handler)(void*, const char*)) {
    if (handler) handler(h_->context, s_->text ? s_->text->text : "");
    rcs_free(&s_->text);
  }

  // Discards leftover text and starts an empty buffer. The state moves after the buffer exists, so
  // a failed creation leaves it unchanged. A string passes null because its opening quote is not
  // text; a number passes its first character.
  int newText(const char* first, int next) {
    rcs_free(&s_->text);
    s_->text_limit_reached = 0;
    s_->text = rcs_create(8);
    if (!s_->text) return JSON_RESULT_NO_MEMORY;
    s_->state = next;
    return first ? store(*first, next) : JSON_RESULT_OK;
  }

  // Moves the state even when the character is dropped, so an oversized token is still followed to
  // its end. The text stops at JSON_SAXY_TEXT_LIMIT - 1 characters.
  int store(char c, int next) {
    s_->state = next;
    if (!s_->text) return JSON_RESULT_NO_MEMORY;
    if (rcs_length(s_->text) + 1 >= JSON_SAXY_TEXT_LIMIT) {
      s_->text_limit_reached = 1;
      return JSON_RESULT_OK;
    }
    return rcs_catc(s_->text, c) ? JSON_RESULT_OK : JSON_RESULT_NO_MEMORY;
  }

  // Opening brackets, keywords and number starts, accepted in states 0 and 27.
  int valueStart(char c) {
    switch (c) {
      case '"':
        return newText(nullptr, SAXY_STRING);
      case '{':
        event(h_->on_object_begin);
        s_->state = SAXY_OBJECT_OPENED;
        return JSON_RESULT_OK;
      case '[':
        // An array may be empty wherever it opens, so its "]" must be acceptable next.
        event(h_->on_array_begin);
        s_->state = SAXY_BETWEEN;
        return JSON_RESULT_OK;
      case 't':
        s_->state = SAXY_TRUE_R;
        return JSON_RESULT_OK;
      case 'f':
        s_->state = SAXY_FALSE_A;
        return JSON_RESULT_OK;
      case 'n':
        s_->state = SAXY_NULL_U;
        return JSON_RESULT_OK;
      // Zero has its own state because no digit may follow it: 01 is refused at the 1.
      case '0':
        return newText(&c, SAXY_ZERO);
      case '-':
        return newText(&c, SAXY_MINUS);
      default:
        if (json_is_digit(c) && c != '0') return newText(&c, SAXY_INTEGER);
        return JSON_RESULT_ILLEGAL_CHARACTER;
    }
  }

  // The character that ends a number is not offered again, so its own event is raised here too,
  // after the number's. In 12] the bracket reports 12, then the array end.
  int numberEnd(char c) {
    if (json_is_white_space(c)) {
      textEvent(h_->on_number);
      s_->state = SAXY_BETWEEN;
    } else if (c == ',') {
      textEvent(h_->on_number);
      event(h_->on_comma);
      s_->state = SAXY_AFTER_COMMA;
    } else if (c == ']' || c == '}') {
      textEvent(h_->on_number);
      event(c == ']' ? h_->on_array_end : h_->on_object_end);
      s_->state = SAXY_AFTER_CLOSE;
    } else {
      return JSON_RESULT_ILLEGAL_CHARACTER;
    }
    return JSON_RESULT_OK;
  }

  int run(char c) {
    const int state = s_->state;
    switch (state) {
      case SAXY_BETWEEN:
        if (json_is_white_space(c)) return JSON_RESULT_OK;
        switch (c) {
          case '}':
            event(h_->on_object_end);
            s_->state = SAXY_AFTER_CLOSE;
            return JSON_RESULT_OK;
          case ']':
            event(h_->on_array_end);
            s_->state = SAXY_AFTER_CLOSE;
            return JSON_RESULT_OK;
          case ':':
            event(h_->on_colon);
            return JSON_RESULT_OK;
          case ',':
            event(h_->on_comma);
            s_->state = SAXY_AFTER_COMMA;
            return JSON_RESULT_OK;
          default:
            return valueStart(c);
        }
      case SAXY_STRING:
        if (c == '"') {
          textEvent(h_->on_string);
          s_->state = SAXY_BETWEEN;
          return JSON_RESULT_OK;
        }
        return store(c, c == '\\' ? SAXY_ESCAPE : SAXY_STRING);
      case SAXY_ESCAPE:
        if (json_is_simple_escape(c)) return store(c, SAXY_STRING);
        if (c == 'u') return store(c, SAXY_HEX_1);
        return JSON_RESULT_ILLEGAL_CHARACTER;
      case SAXY_HEX_1:
      case SAXY_HEX_1 + 1:
      case SAXY_HEX_1 + 2:
      case SAXY_HEX_4:
        if (!json_is_hex_digit(c)) return JSON_RESULT_ILLEGAL_CHARACTER;
        return store(c, state == SAXY_HEX_4 ? SAXY_STRING : state + 1);
      case SAXY_TRUE_R:
      case SAXY_TRUE_R + 1:
      case SAXY_TRUE_E:
      case SAXY_FALSE_A:
      case SAXY_FALSE_A + 1:
      case SAXY_FALSE_A + 2:
      case SAXY_FALSE_E:
      case SAXY_NULL_U:
      case SAXY_NULL_U + 1:
      case SAXY_NULL_L2:
        // For "true", the "t" has set state 7; "r" leads to 8, "u" to 9, and "e" raises on_true.
        if (c != kKeywordTail[state - SAXY_TRUE_R]) return JSON_RESULT_ILLEGAL_CHARACTER;
        if (state == SAXY_TRUE_E || state == SAXY_FALSE_E || state == SAXY_NULL_L2) {
          event(state == SAXY_TRUE_E    ? h_->on_true
                : state == SAXY_FALSE_E ? h_->on_false
                                        : h_->on_null);
          s_->state = SAXY_BETWEEN;
        } else {
          s_->state = state + 1;
        }
        return JSON_RESULT_OK;
      case SAXY_MINUS:
        if (!json_is_digit(c)) return JSON_RESULT_ILLEGAL_CHARACTER;
        return store(c, c == '0' ? SAXY_ZERO : SAXY_INTEGER);
      case SAXY_ZERO:
        if (c == '.') return store(c, SAXY_POINT);
        return numberEnd(c);
      case SAXY_INTEGER:
        if (json_is_digit(c)) return store(c, SAXY_INTEGER);
        if (c == '.') return store(c, SAXY_POINT);
        if (c == 'e' || c == 'E') return store(c, SAXY_EXPONENT);
        return numberEnd(c);
      // A digit must follow the point, so 1.] is refused and input ending at 1. is incomplete.
      case SAXY_POINT:
        if (!json_is_digit(c)) return JSON_RESULT_ILLEGAL_CHARACTER;
        return store(c, SAXY_FRACTION);
      case SAXY_FRACTION:
        if (json_is_digit(c)) return store(c, SAXY_FRACTION);
        if (c == 'e' || c == 'E') return store(c, SAXY_EXPONENT);
        return numberEnd(c);
      case SAXY_EXPONENT:
        if (c == '+' || c == '-') return store(c, SAXY_EXPONENT_SIGN);
        if (json_is_digit(c)) return store(c, SAXY_EXPONENT_DIGITS);
        return JSON_RESULT_ILLEGAL_CHARACTER;
      case SAXY_EXPONENT_SIGN:
        if (!json_is_digit(c)) return JSON_RESULT_ILLEGAL_CHARACTER;
        return store(c, SAXY_EXPONENT_DIGITS);
      case SAXY_EXPONENT_DIGITS:
        if (json_is_digit(c)) return store(c, SAXY_EXPONENT_DIGITS);
        return numberEnd(c);
      case SAXY_OBJECT_OPENED:
        if (json_is_white_space(c)) return JSON_RESULT_OK;
        if (c == '"') return newText(nullptr, SAXY_STRING);
        if (c == '}') {
          event(h_->on_object_end);
          s_->state = SAXY_AFTER_CLOSE;
          return JSON_RESULT_OK;
        }
        return JSON_RESULT_ILLEGAL_CHARACTER;
      // Stays here while several levels close, as in ]]. A value or colon is refused until a comma
      // arrives.
      case SAXY_AFTER_CLOSE:
        if (json_is_white_space(c)) return JSON_RESULT_OK;
        if (c == ',') {
          event(h_->on_comma);
          s_->state = SAXY_AFTER_COMMA;
          return JSON_RESULT_OK;
        }
        if (c == ']' || c == '}') {
          event(c == ']' ? h_->on_array_end : h_->on_object_end);
          return JSON_RESULT_OK;
        }
        return JSON_RESULT_ILLEGAL_CHARACTER;
      // Closing brackets are not accepted here, so the trailing comma in [1,] is refused at the
      // bracket.
      case SAXY_AFTER_COMMA:
        if (json_is_white_space(c)) return JSON_RESULT_OK;
        return valueStart(c);
      default:
        return JSON_RESULT_UNEXPECTED;
    }
  }

  // The four number states listed are those where a number may stop; "-" or "1e+" counts as
  // incomplete. Returning to SAXY_BETWEEN keeps a second call from reporting the number again. The
  // text is freed in either outcome, so an unfinished token cannot be resumed.
  int end() {
    const int state = s_->state;
    int result = JSON_RESULT_OK;
    if (state == SAXY_ZERO || state == SAXY_INTEGER || state == SAXY_FRACTION ||
        state == SAXY_EXPONENT_DIGITS) {
      textEvent(h_->on_number);
      s_->state = SAXY_BETWEEN;
    } else if (state != SAXY_BETWEEN && state != SAXY_OBJECT_OPENED && state != SAXY_AFTER_CLOSE &&
               state != SAXY_AFTER_COMMA) {
      result = JSON_RESULT_INCOMPLETE;
    }
    rcs_free(&s_->text);
    return result;
  }

 private:
  json_saxy_state* s_;
  const json_saxy_handlers* h_;
};

}  // namespace saxy

int json_saxy_parse(json_saxy_state* state, const json_saxy_handlers* handlers, char c) {
  JSON_REQUIRE(state);
  JSON_REQUIRE(handlers);
  return saxy::Step(state, handlers).run(c);
}

int json_saxy_end(json_saxy_state* state, const json_saxy_handlers* handlers) {
  JSON_REQUIRE(state);
  JSON_REQUIRE(handlers);
  return saxy::Step(state, handlers).end();
}
