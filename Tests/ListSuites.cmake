# Run after each test program is built: lists its test suites and writes the CTest file that runs each
# suite in one process. A process per test cost more than most tests themselves once the sanitizers,
# Qt and the leak check at exit start and stop around every one of them.
# Inputs: PROGRAM, OUTPUT, LABEL, TIMEOUT, PROCESSORS.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${result}):\n${errors}")
endif()

get_filename_component(program_name "${PROGRAM}" NAME)
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot, perhaps followed by a type comment.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  string(APPEND script
    "add_test([=[${suite}]=] [==[${PROGRAM}]==] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES LABELS [=[${LABEL}]=] TIMEOUT ${TIMEOUT}"
    " PROCESSORS ${PROCESSORS} ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
endforeach()
string(APPEND script "set([=[${program_name}_TESTS]=] [=[${suites}]=])\n")
file(WRITE "${OUTPUT}.new" "${script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
