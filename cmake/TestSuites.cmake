# porchlight_test_suites(<exe> LABEL <label> [EACH_CASE] [STARTS_PROCESSES]
#                        [EACH_CASE_OF <suites...>] [OWN_PROCESS <Suite.Case...>]
#                        [ENVIRONMENT <VAR=value...>])
# One ctest test per GoogleTest suite of <exe>, listed when ctest runs. A process per case paid
# the program's start, the sanitizer runtime's and the first window's, and the leak scan at exit,
# for every case: under the address checks the account tests took three times the CPU that way.
# A process per case where the cases of a suite leave state to each other (EACH_CASE, or
# EACH_CASE_OF those suites), and under the thread checks where cases start children with
# QProcess (STARTS_PROCESSES): the child shares its parent's memory for a moment and leaves the
# sanitizer's own state broken, which shows as races in the cases after it. OWN_PROCESS gives
# such a case a test (a process) of its own, named after it, and its suite runs without it.
include(GoogleTest)
set(PORCHLIGHT_SUITES_LISTER ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

function(porchlight_test_suites exe)
  cmake_parse_arguments(ARG "EACH_CASE;STARTS_PROCESSES" "LABEL"
                        "ENVIRONMENT;EACH_CASE_OF;OWN_PROCESS" ${ARGN})
  if(ARG_EACH_CASE OR (ARG_STARTS_PROCESSES AND PORCHLIGHT_SANITIZE STREQUAL "thread"))
    set(properties LABELS ${ARG_LABEL} TIMEOUT 300)
    if(ARG_ENVIRONMENT)
      list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${properties})
    return()
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${exe}_suites.cmake")
  set(environment "")
  foreach(variable IN LISTS ARG_ENVIRONMENT)
    string(APPEND environment " [==[${variable}]==]")
  endforeach()
  file(GENERATE OUTPUT "${script}" CONTENT "set(exe [==[$<TARGET_FILE:${exe}>]==])
set(label [==[${ARG_LABEL}]==])
set(environment${environment})
set(each_case_of [==[${ARG_EACH_CASE_OF}]==])
set(own_process [==[${ARG_OWN_PROCESS}]==])
include([==[${PORCHLIGHT_SUITES_LISTER}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
