/*
 * Builds, links, searches and frees the JSON node tree. Nodes start detached and are joined by
 * json_insert_child, which checks the grammar and keeps the parent, sibling and last-child links
 * in step. A label node sits between an object and each value, so a lookup returns the label and
 * the value is its child. Freeing unlinks nodes one at a time, so the links stay usable while the
 * tree shrinks.
 */
#include "json_node.h"

#include <cstdlib>
#include <cstring>

#include "json_require.h"

namespace {

// calloc leaves the links null, so a new node is detached. If the text cannot be copied the node
// goes too.
json_node* newNode(json_value_type type, const char* text) {
  auto* node = static_cast<json_node*>(std::calloc(1, sizeof(json_node)));
  if (!node) return nullptr;
  node->type = type;
  if (text) {
    node->text = strdup(text);
    if (!node->text) {
      std::free(node);
      return nullptr;
    }
  }
  return node;
}

// Objects and arrays pass with or without children; the other types pass only when childless. That
// keeps a label, which has its value below it, from becoming an array element or a member's value.
bool isScalarLeaf(const json_node* node) {
  switch (node->type) {
    case JSON_STRING:
    case JSON_NUMBER:
    case JSON_TRUE:
    case JSON_FALSE:
    case JSON_NULL:
      return node->child == nullptr;
    case JSON_OBJECT:
    case JSON_ARRAY:
      return true;
  }
  return false;
}

void unlink(json_node* node) {
  if (node->previous) node->previous->next = node->next;
  if (node->next) node->next->previous = node->previous;
  if (json_node* parent = node->parent) {
    if (parent->child == node) parent->child = node->next;
    if (parent->last_child == node) parent->last_child = node->previous;
  }
  node->next = node->previous = node->parent = nullptr;
}

}  // namespace

json_node* json_new_value(json_value_type type) { return newNode(type, nullptr); }

json_node* json_new_string(const char* text) {
  JSON_REQUIRE(text);
  return newNode(JSON_STRING, text);
}

json_node* json_new_number(const char* text) {
  JSON_REQUIRE(text);
  return newNode(JSON_NUMBER, text);
}

json_node* json_new_object() { return json_new_value(JSON_OBJECT); }
json_node* json_new_array() { return json_new_value(JSON_ARRAY); }
json_node* json_new_true() { return json_new_value(JSON_TRUE); }
json_node* json_new_false() { return json_new_value(JSON_FALSE); }
json_node* json_new_null() { return json_new_value(JSON_NULL); }

// child must be detached: its links are overwritten without mending the tree it came from.
int json_insert_child(json_node* parent, json_node* child) {
  JSON_REQUIRE(parent);
  JSON_REQUIRE(child);
  bool allowed = false;
  switch (parent->type) {
    case JSON_OBJECT:
      allowed = child->type == JSON_STRING;
      break;
    case JSON_STRING:
    case JSON_ARRAY:
      allowed = isScalarLeaf(child);
      break;
    default:
      break;
  }
  if (!allowed) return JSON_RESULT_BAD_TREE;
  child->parent = parent;
  child->next = nullptr;
  child->previous = parent->last_child;
  if (parent->last_child)
    parent->last_child->next = child;
  else
    parent->child = child;
  parent->last_child = child;
  return JSON_RESULT_OK;
}

int json_insert_pair_into_object(json_node* object, const char* label, json_node* value) {
  JSON_REQUIRE(object);
  JSON_REQUIRE(label);
  JSON_REQUIRE(value);
  JSON_REQUIRE(object->type == JSON_OBJECT);
  json_node* node = json_new_string(label);
  if (!node) return JSON_RESULT_NO_MEMORY;
  int result = json_insert_child(node, value);
  if (result == JSON_RESULT_OK) result = json_insert_child(object, node);
  if (result != JSON_RESULT_OK) {
    // Freeing the label would take an attached value with it, so value is detached first; a
    // refused value was never attached.
    if (value->parent == node) unlink(value);
    json_free_value(&node);
  }
  return result;
}

json_node* json_find_first_label(const json_node* object, const char* label) {
  JSON_REQUIRE(object);
  JSON_REQUIRE(label);
  JSON_REQUIRE(object->type == JSON_OBJECT);
  for (json_node* node = object->child; node; node = node->next)
    if (node->text && std::strcmp(node->text, label) == 0) return node;
  return nullptr;
}

void json_free_value(json_node** node) {
  JSON_REQUIRE(node);
  json_node* top = *node;
  if (!top) return;
  // Without recursion: a tree of any depth frees in constant stack.
  json_node* current = top;
  // Each round frees the first leaf, and unlinking it moves the parent's child pointer to the next
  // sibling. For [1,2] the order is 1, 2, then the array.
  for (;;) {
    while (current->child) current = current->child;
    // Read before unlink, which clears it.
    json_node* parent = current->parent;
    const bool done = current == top;
    unlink(current);
    std::free(current->text);
    std::free(current);
    if (done) break;
    current = parent;
  }
  *node = nullptr;
}
