#pragma once

#include <cstddef>
#include <cstdio>

#include "json_node.h"
#include "rcs_buffer.h"

enum json_token {
  TOKEN_MORE = 0,
  TOKEN_INVALID = 1,
  TOKEN_TRUE = 2,
  TOKEN_FALSE = 3,
  TOKEN_NULL = 4,
  TOKEN_BEGIN_OBJECT = 5,
  TOKEN_END_OBJECT = 6,
  TOKEN_BEGIN_ARRAY = 7,
  TOKEN_END_ARRAY = 8,
  TOKEN_NAME_SEPARATOR = 9,
  TOKEN_VALUE_SEPARATOR = 10,
  TOKEN_STRING = 11,
  TOKEN_NUMBER = 12,
  TOKEN_NO_MEMORY = 14,
};

// The state of one incremental parse; a document may arrive in any number of fragments.
struct json_parse_context {
  int state;
  int lex_state;
  rcs_buffer* lex_text;  // the string or number token being read
  const char* position;  // in the current fragment; null when it is used up
  size_t line;
  json_node* cursor;  // the node being filled; the root once the document is complete
};

void json_jpi_init(json_parse_context* context);
// Releases what an abandoned parse still holds: the token text and the partly built tree.
void json_jpi_free(json_parse_context* context);

// Reads the next token of a zero-terminated fragment; a token may span fragments.
json_token lexer(const char* fragment, const char** position, int* lex_state, rcs_buffer** text,
                 size_t* line);

// JSON_RESULT_INCOMPLETE (feed the next fragment), JSON_RESULT_COMPLETE or an error.
int json_parse_fragment(json_parse_context* context, const char* fragment);
// JSON_RESULT_OK with the tree in *root (which must be null on entry), or an error.
int json_parse_document(json_node** root, const char* text);
// Reads an open file line by line; JSON_RESULT_OK with the tree in *root, or an error.
int json_stream_parse(std::FILE* file, json_node** root);
