# Installs OrvaneBase from the build tree into a scratch prefix, builds the
# consumer project against it and runs the consumer.
# Variables: BUILD_DIR, SOURCE_DIR (the consumer project), WORK_DIR,
# GENERATOR, CXX_COMPILER.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

run("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --component OrvaneBase --prefix "${prefix}")
run("configure" ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
  -DEXPECTED_PREFIX=${prefix})
run("build" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
# Compared in hexadecimal: CMake drops carriage returns from text it reads.
execute_process(COMMAND "${WORK_DIR}/build/consumer"
  RESULT_VARIABLE rc OUTPUT_FILE "${WORK_DIR}/consumer.out")
file(READ "${WORK_DIR}/consumer.out" output)
file(READ "${WORK_DIR}/consumer.out" output_hex HEX)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumer failed (${rc}):\n${output}")
endif()

foreach(line "[info] consumer reached the logger 1\r\n" "[error] consumer error 2\r\n")
  string(HEX "${line}" line_hex)
  string(FIND "${output_hex}" "${line_hex}" at)
  math(EXPR odd "${at} % 2")
  if(at EQUAL -1 OR odd)
    message(FATAL_ERROR "consumer output lacks '${line}':\n${output}")
  endif()
endforeach()
if(output MATCHES "dropped")
  message(FATAL_ERROR "a warning was printed at level Error:\n${output}")
endif()
message(STATUS "consumer output:\n${output}")
