# The include rule's check against small planted trees, one breach at a time, run as
#   cmake -DCHECK=core/check_layers.cmake -DWORK=<empty folder> -P check_layers_test.cmake
# Each form of include that reaches a folder the file may not use must fail the check,
# as must a folder order that uses a folder listed after it; the allowed forms must pass.
cmake_minimum_required(VERSION 3.25)
set(root "${WORK}/tree")
file(REMOVE_RECURSE "${root}")
file(WRITE "${root}/core/base/low.hpp" "#pragma once\n")
file(WRITE "${root}/core/mail/high.hpp" "#pragma once\n")
file(WRITE "${root}/src/app.hpp" "#pragma once\n")
file(MAKE_DIRECTORY "${root}/imap")
set(layers "base= mail=base")

set(failures "")
# Runs the check with `line` written into core/<folder>/probe.cpp; `want` is PASS or FAIL.
function(probe folder line want layers_used)
  file(REMOVE "${root}/core/base/probe.cpp" "${root}/core/mail/probe.cpp")
  file(WRITE "${root}/core/${folder}/probe.cpp" "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCORE_DIR=${root}/core -DSRC_DIR=${root}/src -DIMAP_DIR=${root}/imap
                          "-DLAYERS=${layers_used}" -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(want STREQUAL "PASS" AND NOT rc EQUAL 0)
    set(failures "${failures}\n  ${folder}: ${line} should pass: ${err}" PARENT_SCOPE)
  elseif(want STREQUAL "FAIL" AND rc EQUAL 0)
    set(failures "${failures}\n  ${folder}: ${line} (${layers_used}) should fail" PARENT_SCOPE)
  endif()
endfunction()

probe(mail "#include \"base/low.hpp\"" PASS "${layers}")
probe(mail "#include <base/low.hpp>" PASS "${layers}")
probe(mail "#include \"../base/low.hpp\"" PASS "${layers}")
probe(base "#include \"low.hpp\"" PASS "${layers}")
probe(base "#include <string>" PASS "${layers}")
probe(base "#include \"mail/high.hpp\"" FAIL "${layers}")
probe(base "#include <mail/high.hpp>" FAIL "${layers}")
probe(base "#include \"../mail/high.hpp\"" FAIL "${layers}")
probe(base "  #  include   \"../mail/./high.hpp\"" FAIL "${layers}")
probe(base "#include \"app.hpp\"" FAIL "${layers}")
probe(base "#include <app.hpp>" FAIL "${layers}")
probe(base "#include \"../../src/app.hpp\"" FAIL "${layers}")
# The order: a folder may use only folders listed before it.
probe(base "" FAIL "mail=base base=")
probe(base "" FAIL "base=mail mail=")

file(REMOVE_RECURSE "${root}")
if(failures)
  message(FATAL_ERROR "The include check let through or refused the wrong files:${failures}")
endif()
