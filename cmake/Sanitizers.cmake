# Sanitizer reports need file and line, not variables: line tables only halve the objects and
# cut a heavy file's compile time by a fifth. -O1, the sanitizers' own advice, compiles the app's
# code in two thirds of -O2's time; the release build and the benchmarks keep -O2.
if(PORCHLIGHT_SANITIZE)
  add_compile_options(-g1 -O1)
endif()
if(PORCHLIGHT_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Programs built here only run tests, one process per test. Position-independent, each start
  # applied some 1.6 million relocations to the checks' static data, a quarter of a short test.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
elseif(PORCHLIGHT_SANITIZE STREQUAL "thread")
  # Asio uses fences, which the thread sanitizer cannot model; it warns on each.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
elseif(PORCHLIGHT_SANITIZE)
  message(FATAL_ERROR "PORCHLIGHT_SANITIZE must be address, thread or empty")
endif()
if(PORCHLIGHT_FUZZ)
  # A run stops at the first undefined behaviour, as the tests do, so a finding fails it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Test code (the test programs and the simulated world they talk to) builds for debugging under
# the sanitizers: -O2's optimiser takes half or more of those files' compile time and buys the
# tests nothing. The undefined-behaviour checks are for the app's code, which every test still
# runs with them; in the test code they took a third of its compile time.
set(PORCHLIGHT_TEST_CODE_OPTIONS "")
if(PORCHLIGHT_SANITIZE)
  set(PORCHLIGHT_TEST_CODE_OPTIONS -Og)
endif()
if(PORCHLIGHT_SANITIZE STREQUAL "address")
  list(APPEND PORCHLIGHT_TEST_CODE_OPTIONS -fno-sanitize=undefined)
endif()
