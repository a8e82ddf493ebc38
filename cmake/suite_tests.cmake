# Run after a unit suite is linked (cmake -D BIN= -D OUT= -D LABEL= -D WORKDIR= -D TLS_SUITES=
# -D CLOCK_SUITES= -P): writes one CTest test per GoogleTest test suite of BIN into OUT, with
# the labels "tls" and "clock" beside LABEL for the suites those patterns name. Starting the
# program costs more than most of its tests take (it loads some sixty to two hundred
# libraries), so a suite runs in one process, as the sanitized runs already run them;
# `ctest -R Suite` still picks one out.
execute_process(COMMAND "${BIN}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${BIN} --gtest_list_tests failed: ${rc}")
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends its name with a dot; its tests follow
  # indented. A typed or parameterized suite adds a comment after the dot.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    set(labels "${LABEL}")
    if(suite MATCHES "^(${TLS_SUITES})$")
      string(APPEND labels ";tls")
    endif()
    if(suite MATCHES "^(${CLOCK_SUITES})$")
      string(APPEND labels ";clock")
    endif()
    string(APPEND content
      "add_test([=[${suite}]=] [==[${BIN}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] LABELS \"${labels}\")\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
