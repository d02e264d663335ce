# Run after a test program is built: lists its QtTest functions and writes one CTest test per function
# into OUTPUT, so that the slow functions of one program run side by side.
# Arguments: PROGRAM (the program), NAME (the program's test name), OUTPUT (the CTest file to write).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 ${PROGRAM} -functions
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed: ${status}")
endif()
string(REGEX MATCHALL "[A-Za-z_][A-Za-z_0-9]*\\(\\)" functions "${listing}")
if(NOT functions)
  message(FATAL_ERROR "${PROGRAM} lists no test functions")
endif()
set(tests "")
foreach(function IN LISTS functions)
  string(REPLACE "()" "" function "${function}")
  string(APPEND tests "add_test([=[${NAME}.${function}]=] [=[${PROGRAM}]=] ${function})\n"
    "set_tests_properties([=[${NAME}.${function}]=] PROPERTIES ENVIRONMENT [=[${ENVIRONMENT}]=] TIMEOUT 300)\n")
endforeach()
file(WRITE "${OUTPUT}" "${tests}")
