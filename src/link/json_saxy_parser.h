#pragma once

#include <cstddef>

#include "rcs_buffer.h"

// The event parser: one character per call, a handler per token, no tree. Nesting is not
// checked; the handlers see the tokens in order.

// A token text (a string or number) stops growing at this length; the rest is dropped.
constexpr size_t JSON_SAXY_TEXT_LIMIT = 1u << 20;

struct json_saxy_state {
  int state;  // all fields zero before the first character
  int text_limit_reached;
  rcs_buffer* text;
};

// Every handler is optional and gets the handlers' context; texts are valid during the call.
struct json_saxy_handlers {
  void* context;
  int (*on_object_begin)(void* context);
  int (*on_object_end)(void* context);
  int (*on_array_begin)(void* context);
  int (*on_array_end)(void* context);
  int (*on_string)(void* context, const char* text);  // as written, escapes undecoded
  int (*on_number)(void* context, const char* text);
  int (*on_true)(void* context);
  int (*on_false)(void* context);
  int (*on_null)(void* context);
  int (*on_colon)(void* context);
  int (*on_comma)(void* context);
};

// 1 to go on; JSON_RESULT_NO_MEMORY, JSON_RESULT_ILLEGAL_CHARACTER (the character is refused
// and the state kept) or JSON_RESULT_UNEXPECTED (a state outside the table).
int json_saxy_parse(json_saxy_state* state, const json_saxy_handlers* handlers, char c);
// The input has ended: reports a number still being read and releases the token text.
// 1 when the input ended between tokens or after a number; JSON_RESULT_INCOMPLETE when it
// ended inside a string or keyword.
int json_saxy_end(json_saxy_state* state, const json_saxy_handlers* handlers);
