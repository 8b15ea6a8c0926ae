# Our own code builds with every warning as an error; third-party headers are system includes.
set(PORCHLIGHT_WARNINGS -Wall -Wextra -Werror)
# GCC 12's flow-based bounds warnings misfire inside inlined libstdc++ code at -O2 (vector
# inserts, string copies); they stay visible as warnings but do not fail the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND PORCHLIGHT_WARNINGS -Wno-error=array-bounds -Wno-error=stringop-overflow
       -Wno-error=stringop-overread -Wno-error=restrict)
  # A batch's files are headers to GCC, so a test deriving from its own file's fixture in an
  # anonymous namespace looks like a class that other translation units could see.
  list(APPEND PORCHLIGHT_WARNINGS -Wno-subobject-linkage)
endif()

# Every target compiles its files in batches, one compiler run each: the Qt, GoogleTest and Asio
# headers that take most of a file's time are then parsed once per batch, not once per file.
# Batches of sixteen took a seventh less CPU in a cold build than batches of eight; names local
# to a file stay apart from those of the files batched with it.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

# The .cpp and .h files of `dir`, or only `sources` (relative to `dir`) when given, less `exclude`.
function(porchlight_sources out dir sources exclude)
  if(sources)
    list(TRANSFORM sources PREPEND ${dir}/)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  endif()
  if(exclude)
    list(TRANSFORM exclude PREPEND ${dir}/)
    list(REMOVE_ITEM sources ${exclude})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# porchlight_library(<name> [SOURCES <files...>] [EXCLUDE <files...>] DEPS <targets...>)
# One static library per folder, made of every .cpp in it (tests/ and testing/ excluded). A
# folder that holds two libraries names the second one's files in SOURCES and leaves them out of
# the first with EXCLUDE.
function(porchlight_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;EXCLUDE;DEPS" ${ARGN})
  porchlight_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}" "${ARG_SOURCES}" "${ARG_EXCLUDE}")
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  set_property(GLOBAL APPEND PROPERTY PORCHLIGHT_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${PORCHLIGHT_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# A test file that defines QTEST_QPA_MOUSE_HANDLING before it includes QTest changes QTest's
# inline functions for every file after it in the same batch: such files are batched only with
# each other.
function(porchlight_mouse_batches exe)
  set(mouse "")
  set(plain "")
  foreach(src IN LISTS ARGN)
    if(src MATCHES "\\.cpp$")
      file(STRINGS ${src} define REGEX "^#define QTEST_QPA_MOUSE_HANDLING")
      if(define)
        list(APPEND mouse ${src})
      else()
        list(APPEND plain ${src})
      endif()
    endif()
  endforeach()
  if(NOT mouse)
    return()
  endif()
  set_target_properties(${exe} PROPERTIES UNITY_BUILD_MODE GROUP)
  foreach(kind mouse plain)
    set(index 0)
    foreach(src IN LISTS ${kind})
      math(EXPR batch "${index} / ${CMAKE_UNITY_BUILD_BATCH_SIZE}")
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${exe}_${kind}_${batch})
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
endfunction()

# porchlight_tests(<label> [GUI] [EACH_CASE] [STARTS_PROCESSES] [EACH_CASE_OF <suites...>]
#                  [NAME <exe>] [SOURCES <files...>] [EXCLUDE <files...>] DEPS <targets...>)
# One test executable per folder from tests/*.cpp; every test carries the folder's label. A
# folder with two libraries may split its tests the same way, the second executable NAMEd.
# Its suites or cases become ctest's tests (cmake/TestSuites.cmake).
function(porchlight_tests label)
  cmake_parse_arguments(ARG "GUI;EACH_CASE;STARTS_PROCESSES" "NAME"
                        "SOURCES;EXCLUDE;DEPS;EACH_CASE_OF" ${ARGN})
  porchlight_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${ARG_SOURCES}" "${ARG_EXCLUDE}")
  if(NOT srcs)
    return()
  endif()
  set(exe ${label}_tests)
  if(ARG_NAME)
    set(exe ${ARG_NAME})
  endif()
  add_executable(${exe} ${srcs})
  target_compile_options(${exe} PRIVATE ${PORCHLIGHT_WARNINGS} ${PORCHLIGHT_TEST_CODE_OPTIONS})
  if(ARG_GUI)
    target_link_libraries(${exe} PRIVATE test_main_gui ${ARG_DEPS})
  else()
    target_link_libraries(${exe} PRIVATE test_main_core ${ARG_DEPS})
  endif()
  porchlight_mouse_batches(${exe} ${srcs})
  set(options "")
  foreach(option EACH_CASE STARTS_PROCESSES)
    if(ARG_${option})
      list(APPEND options ${option})
    endif()
  endforeach()
  if(ARG_EACH_CASE_OF)
    list(APPEND options EACH_CASE_OF ${ARG_EACH_CASE_OF})
  endif()
  porchlight_test_suites(${exe} LABEL ${label} ${options})
endfunction()
