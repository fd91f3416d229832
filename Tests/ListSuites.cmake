# Run after each test program is built: lists its test suites and writes the CTest file that runs each
# suite in one process. A process per test cost more than most tests themselves once the sanitizers,
# Qt and the leak check at exit start and stop around every one of them.
# Inputs: PROGRAM, OUTPUT, LABEL, TIMEOUT, PROCESSORS, and SESSION (true for suites that run an X session
# and mostly wait on it).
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

# A suite that waits on an X session takes one of the resource file's "sessions" (scripts/test writes it:
# one per two jobs), so that the sessions run beside suites that compute rather than beside each other.
# They start first: their chain is the longest, and the computing suites fill the other jobs meanwhile.
set(session_properties "")
if(SESSION)
  set(session_properties " RESOURCE_GROUPS sessions:1 COST 1000")
endif()
set(script "")
foreach(suite IN LISTS suites)
  string(APPEND script
    "add_test([=[${suite}]=] [==[${PROGRAM}]==] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${suite}]=] PROPERTIES LABELS [=[${LABEL}]=] TIMEOUT ${TIMEOUT}"
    " PROCESSORS ${PROCESSORS}${session_properties} ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
endforeach()
string(APPEND script "set([=[${program_name}_TESTS]=] [=[${suites}]=])\n")
file(WRITE "${OUTPUT}.new" "${script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
