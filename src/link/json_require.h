#pragma once

#include <cstdio>
#include <cstdlib>

// A null where the JSON library needs a node, buffer, context or text is the caller's bug, in
// every build type: stop at once instead of corrupting a tree.
#define JSON_REQUIRE(condition)                                                            \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "JSON: requirement failed: %s (%s:%d)\n", #condition, __FILE__, \
                   __LINE__);                                                              \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)
