# For the test scripts that run in CMake's script mode (cmake -P).
#
# run(<what> <command> [args...]): runs the command and stops the script
# with its output when it fails; its standard output is left in `output`.
function(run what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()
