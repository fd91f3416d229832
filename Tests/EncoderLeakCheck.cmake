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
