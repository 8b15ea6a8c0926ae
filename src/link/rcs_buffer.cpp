/*
 * Builds text piece by piece in a heap block of capacity + 1 bytes, the extra one for the
 * terminator. Both append functions write only after reserve() succeeds, so a failed append leaves
 * the text as it was. A buffer ends in rcs_free(), or in rcs_unwrap(), which keeps the text alive.
 */
#include "rcs_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "json_require.h"

namespace {

// Grows geometrically so that appending n characters one by one costs O(n), not O(n²).
int reserve(rcs_buffer* buffer, size_t extra) {
  // Compared by subtraction because length + extra could wrap; SIZE_MAX is left out since the
  // terminator's + 1 would make it 0.
  if (extra > SIZE_MAX - 1 - buffer->length) return 0;
  const size_t needed = buffer->length + extra;
  if (needed <= buffer->capacity) return 1;
  size_t grown = buffer->capacity < (SIZE_MAX - 1) / 2 ? buffer->capacity * 2 : SIZE_MAX - 1;
  // With capacity 8 and length 8, adding 1 doubles to 16, but adding 20 needs 28 and takes exactly
  // that.
  if (grown < needed) grown = needed;
  if (grown < 8) grown = 8;
  return rcs_resize(buffer, grown);
}

}  // namespace

rcs_buffer* rcs_create(size_t capacity) {
  if (capacity == SIZE_MAX) return nullptr;
  auto* buffer = static_cast<rcs_buffer*>(std::malloc(sizeof(rcs_buffer)));
  if (!buffer) return nullptr;
  buffer->text = static_cast<char*>(std::malloc(capacity + 1));
  if (!buffer->text) {
    std::free(buffer);
    return nullptr;
  }
  buffer->text[0] = '\0';
  buffer->length = 0;
  buffer->capacity = capacity;
  return buffer;
}

void rcs_free(rcs_buffer** buffer) {
  JSON_REQUIRE(buffer);
  if (!*buffer) return;
  std::free((*buffer)->text);
  std::free(*buffer);
  *buffer = nullptr;
}

int rcs_resize(rcs_buffer* buffer, size_t capacity) {
  JSON_REQUIRE(buffer);
  if (capacity == SIZE_MAX) return 0;
  // On failure realloc keeps the old block, so buffer->text is replaced only after the check.
  auto* text = static_cast<char*>(std::realloc(buffer->text, capacity + 1));
  if (!text) return 0;
  buffer->text = text;
  buffer->capacity = capacity;
  if (buffer->length > capacity) buffer->length = capacity;
  buffer->text[buffer->length] = '\0';
  return 1;
}

int rcs_catcs(rcs_buffer* buffer, const char* characters, size_t count) {
  JSON_REQUIRE(buffer);
  JSON_REQUIRE(characters);
  // The search stops at count, so the source needs no terminator within that range.
  const auto* end = static_cast<const char*>(std::memchr(characters, '\0', count));
  if (end) count = static_cast<size_t>(end - characters);
  if (!reserve(buffer, count)) return 0;
  std::memcpy(buffer->text + buffer->length, characters, count);
  buffer->length += count;
  buffer->text[buffer->length] = '\0';
  return 1;
}

int rcs_catc(rcs_buffer* buffer, char character) {
  JSON_REQUIRE(buffer);
  if (!reserve(buffer, 1)) return 0;
  buffer->text[buffer->length++] = character;
  buffer->text[buffer->length] = '\0';
  return 1;
}

char* rcs_unwrap(rcs_buffer* buffer) {
  JSON_REQUIRE(buffer);
  char* text = buffer->text;
  // If shrinking fails, the larger block is still valid and is returned instead.
  if (auto* shrunk = static_cast<char*>(std::realloc(text, buffer->length + 1))) text = shrunk;
  std::free(buffer);
  return text;
}

size_t rcs_length(const rcs_buffer* buffer) {
  JSON_REQUIRE(buffer);
  return buffer->length;
}
