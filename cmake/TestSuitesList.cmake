# Run by ctest before its tests, with `exe`, `label`, `environment`, `each_case_of` and
# `own_process` set: a test for each suite the program lists, or for each case of the suites in
# `each_case_of`, and one for each case in `own_process`, which its suite's test leaves out.
get_filename_component(program "${exe}" NAME)
execute_process(COMMAND "${exe}" --gtest_list_tests OUTPUT_VARIABLE listing ERROR_QUIET
                RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  # Its own run shows why the program could not list its tests.
  add_test("${program}" "${exe}" --gtest_list_tests)
  set_tests_properties("${program}" PROPERTIES LABELS "${label}")
  return()
endif()
# The names `pattern` finds in `text`, each the `strip` expression's group, less disabled ones.
function(listed out pattern strip text)
  string(REGEX MATCHALL "${pattern}" found "${text}")
  set(names "")
  foreach(name IN LISTS found)
    string(REGEX REPLACE "${strip}" "\\1" name "${name}")
    if(NOT name MATCHES "(^|/)DISABLED_")
      list(APPEND names "${name}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The labels whose tests take minutes each (walks by keys, live views) start first: ctest starts
# tests of equal cost in the order they were added, and these come last, so a cold run on few
# cores ended on them alone.
set(cost 0)
if(label MATCHES "^(app|live|media_view)$")
  set(cost 10)
endif()

# A test of the cases `filter` selects.
function(add_cases name filter timeout)
  add_test("${name}" "${exe}" "--gtest_filter=${filter}")
  set_tests_properties("${name}" PROPERTIES LABELS "${label}" TIMEOUT ${timeout}
                                            ENVIRONMENT "${environment}" COST ${cost})
endfunction()

# Suites start a line; their cases, indented, may print parameters with brackets, which a
# list of lines would mangle.
listed(suites "\n[A-Za-z_][A-Za-z0-9_/]*\\." "^\n(.*)\\.$" "\n${listing}")
foreach(suite IN LISTS suites)
  list(FIND each_case_of "${suite}" each_case)
  if(each_case EQUAL -1)
    set(alone "")
    foreach(case IN LISTS own_process)
      if(case MATCHES "^${suite}\\.")
        add_cases("${case}" "${case}" 300)
        list(APPEND alone "${case}")
      endif()
    endforeach()
    set(filter "${suite}.*")
    if(alone)
      list(JOIN alone ":" alone)
      string(APPEND filter ":-${alone}")
    endif()
    # The longest suites run a few minutes on a loaded machine.
    add_cases("${suite}" "${filter}" 1500)
    continue()
  endif()
  string(REGEX MATCH "\n${suite}\\.\n(  [^\n]*\n)*" block "\n${listing}\n")
  listed(cases "\n  [^ \n]+" "^\n  (.*)$" "${block}")
  foreach(case IN LISTS cases)
    add_cases("${suite}.${case}" "${suite}.${case}" 300)
  endforeach()
endforeach()
