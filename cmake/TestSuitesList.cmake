# Run by ctest before its tests, with `exe`, `label`, `environment` and `each_case_of` set: a
# test for each suite the program lists, or for each case of the suites in `each_case_of`.
get_filename_component(program "${exe}" NAME)
execute_process(COMMAND "${exe}" --gtest_list_tests OUTPUT_VARIABLE listing ERROR_QUIET
                RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  # Its own run shows why the program could not list its tests.
  add_test("${program}" "${exe}" --gtest_list_tests)
  set_tests_properties("${program}" PROPERTIES LABELS "${label}")
  return()
endif()
# Suites start a line; their cases, indented, may print parameters with brackets, which a
# list of lines would mangle.
string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_/]*\\." suites "\n${listing}")
foreach(suite IN LISTS suites)
  string(REGEX REPLACE "^\n(.*)\\.$" "\\1" suite "${suite}")
  if(suite MATCHES "(^|/)DISABLED_")
    continue()
  endif()
  list(FIND each_case_of "${suite}" each_case)
  if(each_case EQUAL -1)
    add_test("${suite}" "${exe}" "--gtest_filter=${suite}.*")
    # The longest suites run a few minutes on a loaded machine.
    set_tests_properties("${suite}" PROPERTIES LABELS "${label}" TIMEOUT 1500
                                               ENVIRONMENT "${environment}")
    continue()
  endif()
  string(REGEX MATCH "\n${suite}\\.\n(  [^\n]*\n)*" block "\n${listing}\n")
  string(REGEX MATCHALL "\n  [^ \n]+" cases "${block}")
  foreach(case IN LISTS cases)
    string(REGEX REPLACE "^\n  " "" case "${case}")
    if(case MATCHES "^DISABLED_")
      continue()
    endif()
    add_test("${suite}.${case}" "${exe}" "--gtest_filter=${suite}.${case}")
    set_tests_properties("${suite}.${case}" PROPERTIES LABELS "${label}" TIMEOUT 300
                                                       ENVIRONMENT "${environment}")
  endforeach()
endforeach()
