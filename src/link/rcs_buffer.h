#pragma once

#include <cstddef>

// The growable, always zero-terminated text buffer of the JSON library.
struct rcs_buffer {
  char* text;       // capacity + 1 bytes
  size_t length;    // characters in use
  size_t capacity;  // characters that fit without growing
};

// A new empty buffer, or null when memory runs out.
rcs_buffer* rcs_create(size_t capacity);
// Frees text and record and nulls the pointer; a null buffer is left alone.
void rcs_free(rcs_buffer** buffer);
// 1, or 0 when memory runs out (the buffer is then unchanged). Shrinking cuts the text.
int rcs_resize(rcs_buffer* buffer, size_t capacity);
// Appends up to count characters, stopping at a zero character; 1, or 0 when memory runs out.
int rcs_catcs(rcs_buffer* buffer, const char* characters, size_t count);
// Appends one character; 1, or 0 when memory runs out.
int rcs_catc(rcs_buffer* buffer, char character);
// The text, shrunk to its length; the record is freed and the caller owns the text (free()).
char* rcs_unwrap(rcs_buffer* buffer);
size_t rcs_length(const rcs_buffer* buffer);
