# Run after each test program is built: lists its test suites and writes the CTest file that runs them,
# each suite whole in one process. A process per test cost more than most tests themselves once the
# sanitizers, Qt and the leak check at exit start and stop around every one of them.
# Inputs: PROGRAM, OUTPUT, LABEL, TIMEOUT, PROCESSORS, SESSION (true for suites that run an X session
# and mostly wait on it) and ALONE (suites that keep a process of their own, separated by commas).
cmake_minimum_required(VERSION 3.25)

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
# Suites that compute run a few to a process: a sanitized start and the leak check at its exit cost most of
# a second, as much as many a suite. A suite named in ALONE keeps its own process (and its own entry, which
# may be given its own properties). An entry is named after its suites, so `ctest -R Suite` still finds it.
string(REPLACE "," ";" ALONE "${ALONE}")
set(per_process 1)
if(NOT SESSION)
  set(per_process 4)
endif()
set(entries "")
set(group "")
foreach(suite IN LISTS suites)
  if(suite IN_LIST ALONE)
    list(APPEND entries "${suite}")
    continue()
  endif()
  list(APPEND group "${suite}")
  list(LENGTH group size)
  if(size EQUAL per_process)
    string(REPLACE ";" "+" entry "${group}")
    list(APPEND entries "${entry}")
    set(group "")
  endif()
endforeach()
if(group)
  string(REPLACE ";" "+" entry "${group}")
  list(APPEND entries "${entry}")
endif()

set(script "")
foreach(entry IN LISTS entries)
  string(REPLACE "+" ".*:" filter "${entry}")
  string(APPEND script
    "add_test([=[${entry}]=] [==[${PROGRAM}]==] [=[--gtest_filter=${filter}.*]=])\n"
    "set_tests_properties([=[${entry}]=] PROPERTIES LABELS [=[${LABEL}]=] TIMEOUT ${TIMEOUT}"
    " PROCESSORS ${PROCESSORS}${session_properties} ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
endforeach()
string(APPEND script "set([=[${program_name}_TESTS]=] [=[${entries}]=])\n")
file(WRITE "${OUTPUT}.new" "${script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
