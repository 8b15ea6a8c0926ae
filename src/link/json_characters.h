#pragma once

// The character classes every JSON reader of the library shares.

inline bool json_is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool json_is_hex_digit(char c) {
  return json_is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline bool json_is_white_space(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The letters that may follow a backslash, "u" (which takes four hex digits) aside.
inline bool json_is_simple_escape(char c) {
  switch (c) {
    case '"':
    case '/':
    case '\\':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      return true;
    default:
      return false;
  }
}
