# Installs the whole build into a scratch prefix and checks what came out:
# the files, that the installed programs run from there (orvane-raw makes and
# describes a recording), that a separate project builds and runs against the
# installed driver package, and the desktop and MIME entries.
# Variables: BUILD_DIR, PREFIX, WORK_DIR, CONSUMER_DIR, GENERATOR, CXX_COMPILER,
# LIBDIR, DESKTOP_FILE_VALIDATE, UPDATE_MIME_DATABASE, READELF; PYTHON and
# PYTHON_DIR (the module's folder under the prefix) when the module is built.
file(REMOVE_RECURSE "${PREFIX}" "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

run("install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}")

foreach(f
    bin/OrvaneView
    bin/orvane-raw
    ${LIBDIR}/libOrvaneDriver.so.1
    include/orvane/driver.h
    include/orvane/raw_writer.h
    ${LIBDIR}/cmake/OrvaneDriver/OrvaneDriverConfig.cmake
    ${LIBDIR}/cmake/OrvaneDriver/OrvaneDriverConfigVersion.cmake
    ${LIBDIR}/libOrvaneBase.so.1
    include/orvane/Logger.h
    ${LIBDIR}/cmake/OrvaneBase/OrvaneBaseConfig.cmake
    share/applications/orvaneview.desktop
    share/icons/hicolor/256x256/apps/orvaneview.png
    share/mime/packages/orvaneview.xml)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# Nothing of the driver's internals or of the tests.
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
foreach(f ${installed})
  if(f MATCHES "test|bench|fuzz|Internals|synthetic_stream|raw_header\\.h|\\.a$")
    message(FATAL_ERROR "installed but not meant to be: ${f}")
  endif()
endforeach()

# The programs find the libraries beside them, not in the build tree.
foreach(program bin/OrvaneView bin/orvane-raw)
  run("readelf" ${READELF} -d "${PREFIX}/${program}")
  if(NOT output MATCHES "\\$ORIGIN/\\.\\./${LIBDIR}" OR output MATCHES "${BUILD_DIR}")
    message(FATAL_ERROR "${program}: run path is not $ORIGIN/../${LIBDIR}:\n${output}")
  endif()
endforeach()

# The Python module, from the prefix alone: it imports, finds the installed
# driver library (not the build tree's) and reads the tool's recording below.
if(PYTHON_DIR)
  foreach(f ${PYTHON_DIR}/orvane.pyi)
    if(NOT EXISTS "${PREFIX}/${f}")
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
  file(GLOB module "${PREFIX}/${PYTHON_DIR}/orvane.*.so")
  if(NOT module)
    message(FATAL_ERROR "the Python module is not in ${PREFIX}/${PYTHON_DIR}")
  endif()
  run("readelf" ${READELF} -d "${module}")
  if(output MATCHES "${BUILD_DIR}")
    message(FATAL_ERROR "${module}: run path points into the build tree:\n${output}")
  endif()
endif()

# The installed tool: a recording made and described.
set(recording "${WORK_DIR}/made.raw")
run("orvane-raw generate" "${PREFIX}/bin/orvane-raw" generate "${recording}" --seconds 1 --rate 5000 --seed 7)
run("orvane-raw info" "${PREFIX}/bin/orvane-raw" info "${recording}")
if(NOT output MATCHES "encoding: +EVT3 " OR NOT output MATCHES "\nevents: +([0-9]+)\n")
  message(FATAL_ERROR "unexpected orvane-raw info output:\n${output}")
endif()
set(count ${CMAKE_MATCH_1})
if(count LESS 4000 OR count GREATER 6000)
  message(FATAL_ERROR "orvane-raw info counts ${count} events for one second at 5000 events/s")
endif()

if(PYTHON_DIR)
  # (No semicolons in the scripts: run() would split them into arguments.)
  run("python import" ${CMAKE_COMMAND} -E env "PYTHONPATH=${PREFIX}/${PYTHON_DIR}" LD_LIBRARY_PATH= ${PYTHON} -c
      "import orvane, sys\nr = orvane.open(sys.argv[1])\nprint(orvane.__file__, len(r.read()))" "${recording}")
  if(NOT output MATCHES "^${PREFIX}/${PYTHON_DIR}/orvane[^ ]*\\.so ${count}\n")
    message(FATAL_ERROR "the installed module did not read the recording:\n${output}")
  endif()
  run("python driver" ${CMAKE_COMMAND} -E env "PYTHONPATH=${PREFIX}/${PYTHON_DIR}" ${PYTHON} -c
      "import orvane\nprint(open('/proc/self/maps').read())")
  if(NOT output MATCHES "${PREFIX}/${LIBDIR}/libOrvaneDriver" OR output MATCHES "${BUILD_DIR}/driver")
    message(FATAL_ERROR "the installed module did not load the installed driver library")
  endif()
endif()

# A separate project against the installed driver package, reading the
# tool's recording.
run("consumer configure" ${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${WORK_DIR}/consumer" -G "${GENERATOR}"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DCMAKE_PREFIX_PATH=${PREFIX}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
  -DEXPECTED_PREFIX=${PREFIX})
run("consumer build" ${CMAKE_COMMAND} --build "${WORK_DIR}/consumer")
run("consumer" "${WORK_DIR}/consumer/driver_consumer" "${recording}" ${count} "${WORK_DIR}/consumer.raw")
message(STATUS "${output}")

# Desktop entry and MIME type: valid, and the entry opens the type the MIME
# package defines for *.raw files with a "% " header.
run("desktop-file-validate" ${DESKTOP_FILE_VALIDATE} "${PREFIX}/share/applications/orvaneview.desktop")
file(READ "${PREFIX}/share/applications/orvaneview.desktop" desktop)
if(NOT desktop MATCHES "\nExec=OrvaneView %f\n" OR NOT desktop MATCHES "\nIcon=orvaneview\n"
   OR NOT desktop MATCHES "\nMimeType=application/x-orvane-raw;application/x-orvane-aedat4;application/x-orvane-dat;application/x-hdf;application/x-orvane-npy;text/csv;\n")
  message(FATAL_ERROR "desktop entry lacks its program, icon or MIME type:\n${desktop}")
endif()
run("update-mime-database" ${UPDATE_MIME_DATABASE} "${PREFIX}/share/mime")
file(READ "${PREFIX}/share/mime/globs2" globs)
if(NOT globs MATCHES "[0-9]+:application/x-orvane-raw:\\*\\.raw\n")
  message(FATAL_ERROR "*.raw is not mapped to application/x-orvane-raw:\n${globs}")
endif()
# The other recordings' types: AEDAT 4 and NumPy files by name, DAT files by
# their first header line only (*.dat names many other kinds of file).
foreach(glob "application/x-orvane-aedat4:\\*\\.aedat4" "application/x-orvane-aedat4:\\*\\.aedat"
             "application/x-orvane-npy:\\*\\.npy")
  if(NOT globs MATCHES "[0-9]+:${glob}\n")
    message(FATAL_ERROR "no glob ${glob}:\n${globs}")
  endif()
endforeach()
if(globs MATCHES "x-orvane-dat")
  message(FATAL_ERROR "DAT recordings must be known by content, not by *.dat:\n${globs}")
endif()
file(READ "${PREFIX}/share/mime/magic" magic HEX)
# DAT files start with "% " as raw files do: their rule comes first.
foreach(rule "60:application/x-orvane-aedat4" "70:application/x-orvane-dat" "60:application/x-orvane-npy")
  string(HEX "[${rule}]\n>0=" rule_entry)
  string(FIND "${magic}" "${rule_entry}" rule_at)
  if(rule_at EQUAL -1)
    message(FATAL_ERROR "no header rule ${rule} in the MIME magic")
  endif()
endforeach()
string(HEX "[60:application/x-orvane-raw]\n>0=" magic_entry)
string(FIND "${magic}" "${magic_entry}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no header rule for application/x-orvane-raw in the MIME magic")
endif()
file(READ "${recording}" head LIMIT 2 HEX)
if(NOT head STREQUAL "2520")
  message(FATAL_ERROR "a recording does not start with the header the MIME rule matches: '${head}'")
endif()
