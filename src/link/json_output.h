#pragma once

#include <cstdio>
#include <string>

#include "json_node.h"

// Compact text of a tree, strings as stored. 1 with a new text in *text (free() it), or
// JSON_RESULT_NO_MEMORY, JSON_RESULT_BAD_TREE or JSON_RESULT_UNEXPECTED with *text untouched.
int json_tree_to_string(const json_node* root, char** text);
// The same text and a line feed onto an open file; JSON_RESULT_NO_MEMORY when a write fails.
int json_stream_output(std::FILE* file, const json_node* root);

// A debugging dump to standard output, one line per node; deep levels are cut short.
void json_render_tree(const json_node* root);
void json_render_tree_indented(const json_node* node, int depth);

// Drops white space outside strings, in place.
void json_strip_white_spaces(char* text);
// A new indented copy of a JSON text (free() it), or null when memory runs out.
char* json_format_string(const char* text);
// A raw text escaped for use between quotes (free() it), or null when memory runs out.
char* json_escape(const char* text);
// The same for a string without zero bytes; throws std::bad_alloc when memory runs out.
std::string json_escape(const std::string& text);
// A stored string with its escapes decoded to UTF-8 (free() it), or null when memory runs
// out. Malformed escapes and unpaired surrogates become U+FFFD.
char* json_unescape(const char* text);
