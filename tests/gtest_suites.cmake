# One CTest test per GoogleTest suite: one start of the test program runs all of a suite's rows, where a
# test per row would pay a program start under Wine (and qemu on the shipped leg) for each. The rows are
# listed when CTest runs, each suite's command names its rows, and tests/run_suite.sh checks that every
# one of them ran, naming any that failed.
#
# add_gtest_suites(TARGET [PREFIX p] [FILTER f] [ONE_TEST name] [ROW_TIMEOUT seconds] [PROPERTIES name value ...])
#   FILTER     a --gtest_filter: which rows of the program these tests take
#   PREFIX     put before each suite's name, for a second run of the same rows
#   ONE_TEST   one test of that name for all the rows, where they take less than their program's start
#   ROW_TIMEOUT  seconds a row may take; a suite may take that times its rows

if(NOT listing_rows)
  set(gtest_suites_module "${CMAKE_CURRENT_LIST_FILE}")

  function(add_gtest_suites target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;FILTER;ONE_TEST;ROW_TIMEOUT" "PROPERTIES")
    if(NOT arg_FILTER)
      set(arg_FILTER "*")
    endif()
    if(NOT arg_ROW_TIMEOUT)
      set(arg_ROW_TIMEOUT 120)
    endif()
    string(MAKE_C_IDENTIFIER "${target}_${arg_PREFIX}_${arg_FILTER}" id)
    set(base "${CMAKE_CURRENT_BINARY_DIR}/suites_${id}")
    set(properties "")
    foreach(word IN LISTS arg_PROPERTIES)
      string(APPEND properties " [==[${word}]==]")
    endforeach()
    get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
    file(GENERATE OUTPUT "${base}_include.cmake" CONTENT
"set(listing_rows TRUE)
set(program [==[$<TARGET_FILE:${target}>]==])
set(emulator [==[${emulator}]==])
set(filter [==[${arg_FILTER}]==])
set(prefix [==[${arg_PREFIX}]==])
set(one_test [==[${arg_ONE_TEST}]==])
set(row_timeout ${arg_ROW_TIMEOUT})
set(properties ${properties})
set(tests_file [==[${base}_tests.cmake]==])
set(run_suite [==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_suite.sh]==])
if(NOT EXISTS \"\${tests_file}\" OR \"\${program}\" IS_NEWER_THAN \"\${tests_file}\"
   OR \"\${CMAKE_CURRENT_LIST_FILE}\" IS_NEWER_THAN \"\${tests_file}\" OR EXISTS \"\${tests_file}.failure\")
  include([==[${gtest_suites_module}]==])
endif()
include(\"\${tests_file}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
  endfunction()
  return()
endif()

# From here on: run by CTest, with the variables that the include file above sets. Writes tests_file.
execute_process(
  COMMAND ${emulator} "${program}" --gtest_list_tests "--gtest_filter=${filter}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE status TIMEOUT 300)
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(rows_${suite} "")
  elseif(line MATCHES "^  ([^ ]+)$")
    list(APPEND rows_${suite} "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

set(content "")
file(REMOVE "${tests_file}.failure")
if(NOT status EQUAL 0 OR NOT suites)
  # A program that does not list its rows fails a test of its own, saying what Wine said, and the other
  # programs' tests still run; the next CTest run lists again.
  get_filename_component(name "${program}" NAME_WE)
  set(message "${emulator} ${program} --gtest_list_tests ended with ${status}:\n${listing}${listing_errors}")
  file(WRITE "${tests_file}.failure" "${message}")
  string(APPEND content "add_test([==[${prefix}${name}.ListsItsRows]==] cat [==[${tests_file}.failure]==])\n"
    "set_tests_properties([==[${prefix}${name}.ListsItsRows]==] PROPERTIES WILL_FAIL TRUE)\n")
endif()
# One test for all the rows runs them by the filter that listed them: a list of every row's name could pass the
# longest command line Windows takes.
if(one_test AND suites)
  set(all_rows "")
  foreach(suite IN LISTS suites)
    list(APPEND all_rows ${rows_${suite}})
  endforeach()
  set(rows_${one_test} "${all_rows}")
  set(suites "${one_test}")
endif()
foreach(suite IN LISTS suites)
  list(LENGTH rows_${suite} count)
  if(one_test)
    set(names "${filter}")
  else()
    list(JOIN rows_${suite} ":" names)
  endif()
  math(EXPR timeout "${row_timeout} * ${count}")
  set(name "${prefix}${suite}")
  string(APPEND content
    "add_test([==[${name}]==] [==[${run_suite}]==] ${count} ${emulator} [==[${program}]==] [==[--gtest_filter=${names}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES ${properties} TIMEOUT ${timeout} SKIP_RETURN_CODE 77)\n")
endforeach()
file(WRITE "${tests_file}" "${content}")
