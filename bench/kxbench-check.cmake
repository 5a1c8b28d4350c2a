# Runs PROGRAM with ARGS (one string, split as a shell would) and checks its
# exit status against EXPECT_EXIT, its standard output line by line against
# the patterns LINE0, LINE1, ... (exactly as many lines as patterns; none
# means no output) and, when STDERR_REGEX is given, its standard error.
# With SAME_HASH_ARGS (a list of argument strings) the program also runs with
# each of those, and every run must print the same "state hash:" line.
# Output lines are held in a CMake list, so they must not contain ';'.
separate_arguments(_args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${_args}
                RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)

set(_errors "")
if(NOT "${_status}" STREQUAL "${EXPECT_EXIT}")
  string(APPEND _errors "exit status ${_status}, expected ${EXPECT_EXIT}\n")
endif()

set(_lines "")
string(REGEX REPLACE "\n$" "" _trimmed "${_out}")
if(NOT _trimmed STREQUAL "")
  string(REPLACE "\n" ";" _lines "${_trimmed}")
endif()
list(LENGTH _lines _numLines)
set(_numPatterns 0)
while(DEFINED LINE${_numPatterns})
  math(EXPR _numPatterns "${_numPatterns} + 1")
endwhile()
if(NOT _numLines EQUAL _numPatterns)
  string(APPEND _errors "${_numLines} output lines, expected ${_numPatterns}\n")
else()
  set(_i 0)
  foreach(_line IN LISTS _lines)
    if(NOT _line MATCHES "${LINE${_i}}")
      string(APPEND _errors "output line ${_i} does not match ${LINE${_i}}\n")
    endif()
    math(EXPR _i "${_i} + 1")
  endforeach()
endif()

if(DEFINED STDERR_REGEX AND NOT _err MATCHES "${STDERR_REGEX}")
  string(APPEND _errors "standard error does not match ${STDERR_REGEX}\n")
endif()

string(REGEX MATCH "state hash: [0-9a-f]+" _hash "${_out}")
foreach(_other IN LISTS SAME_HASH_ARGS)
  separate_arguments(_otherArgs UNIX_COMMAND "${_other}")
  execute_process(COMMAND "${PROGRAM}" ${_otherArgs} OUTPUT_VARIABLE _otherOut ERROR_VARIABLE _otherErr)
  string(REGEX MATCH "state hash: [0-9a-f]+" _otherHash "${_otherOut}")
  if(NOT _hash OR NOT _otherHash STREQUAL _hash)
    string(APPEND _errors "${_other} printed '${_otherHash}', not '${_hash}'\n")
  endif()
endforeach()

if(NOT _errors STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${ARGS}:\n${_errors}--- standard output:\n${_out}--- standard error:\n${_err}")
endif()
