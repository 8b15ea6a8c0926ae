#pragma once

// A small JSON tree library used for the device's SD-card replies. Strings keep their text as
// written between the quotes (escapes validated, not decoded) and numbers keep their text.

enum json_value_type {
  JSON_STRING = 0,
  JSON_NUMBER = 1,
  JSON_OBJECT = 2,
  JSON_ARRAY = 3,
  JSON_TRUE = 4,
  JSON_FALSE = 5,
  JSON_NULL = 6,
};

// Results of the parse, tree and output functions.
enum json_error {
  JSON_RESULT_OK = 1,
  JSON_RESULT_INCOMPLETE = 2,
  JSON_RESULT_COMPLETE = 3,
  JSON_RESULT_MALFORMED = 4,
  JSON_RESULT_NO_MEMORY = 6,
  JSON_RESULT_ILLEGAL_CHARACTER = 7,
  JSON_RESULT_BAD_TREE = 8,
  JSON_RESULT_UNEXPECTED = 10,
};

// An object member is a label (a JSON_STRING under the object) whose one child is the value.
struct json_node {
  json_value_type type;
  char* text;  // owned; strings, labels and numbers only
  json_node* next;
  json_node* previous;
  json_node* parent;
  json_node* child;
  json_node* last_child;
};

// New unlinked nodes, or null when memory runs out. Texts are copied.
json_node* json_new_value(json_value_type type);
json_node* json_new_string(const char* text);
json_node* json_new_number(const char* text);
json_node* json_new_object();
json_node* json_new_array();
json_node* json_new_true();
json_node* json_new_false();
json_node* json_new_null();

// Appends child as parent's last child: 1, or JSON_RESULT_BAD_TREE (nothing changed) when the
// grammar does not allow that child under that parent.
int json_insert_child(json_node* parent, json_node* child);
// Adds a label holding value: 1, JSON_RESULT_NO_MEMORY or the refusal of an insertion (the
// caller then still owns value).
int json_insert_pair_into_object(json_node* object, const char* label, json_node* value);
// The first label of object whose text equals label byte for byte, or null.
json_node* json_find_first_label(const json_node* object, const char* label);
// Frees the subtree, unlinks it from its parent and siblings, and nulls the pointer.
void json_free_value(json_node** node);
