# Included by CTest after the listed suites. The HEIC encoder's worker threads leave dynamic
# thread-local storage behind, and the leak checker's tracer can crash on it at process exit, depending
# on how the test program happens to be laid out. The encoder's tests therefore run without the
# exit-time leak check; AddressSanitizer and UBSan still check them.
foreach(suite IN LISTS ZavoCoreTests_TESTS)
  if(suite STREQUAL "ImageOutputEncoder")
    set_tests_properties("${suite}" PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=1")
  endif()
endforeach()

# The capture result panel's suites, run in one process with the canvas history's, crash the tracer in the
# same way after every test has passed, though each runs clean alone: the entry that holds them runs without
# the leak check too, until the thread it meets is found.
foreach(entry IN LISTS ZavoTests_TESTS)
  if(entry MATCHES "(^|\\+)CaptureResultPanel(\\+|$)")
    set_tests_properties("${entry}" PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:strict_string_checks=1")
  endif()
endforeach()
