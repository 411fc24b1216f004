# Builds the Debian package with CPack from the build tree and checks its
# file list and its dependencies with dpkg-deb.
# Variables: BUILD_DIR, WORK_DIR, CPACK, DPKG_DEB, VERSION; PYTHON_MODULE
# (ON when the Python module is built).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

run("cpack" ${CPACK} -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}")
file(GLOB debs "${WORK_DIR}/orvaneview_${VERSION}_*.deb")
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one orvaneview_${VERSION}_<arch>.deb in ${WORK_DIR}, found: ${debs}")
endif()

run("dpkg-deb --contents" ${DPKG_DEB} --contents "${debs}")
set(contents "${output}")
foreach(f
    ./usr/bin/OrvaneView
    ./usr/bin/orvane-raw
    ./usr/lib/libOrvaneDriver.so.1
    ./usr/lib/libOrvaneBase.so.1
    ./usr/include/orvane/driver.h
    ./usr/include/orvane/Logger.h
    ./usr/lib/cmake/OrvaneDriver/OrvaneDriverConfig.cmake
    ./usr/lib/cmake/OrvaneBase/OrvaneBaseConfig.cmake
    ./usr/share/applications/orvaneview.desktop
    ./usr/share/icons/hicolor/256x256/apps/orvaneview.png
    ./usr/share/mime/packages/orvaneview.xml)
  string(REPLACE "." "\\." pattern "${f}")
  if(NOT contents MATCHES " ${pattern}( -> [^\n]*)?\n")
    message(FATAL_ERROR "${f} is not in the package:\n${contents}")
  endif()
endforeach()
if(contents MATCHES "test|bench|fuzz|Internals|/usr/local/")
  message(FATAL_ERROR "the package holds files it should not:\n${contents}")
endif()

run("dpkg-deb --field" ${DPKG_DEB} --field "${debs}" Package Version Depends)
# Long fields continue on lines that start with a space.
string(REPLACE "\n " " " fields "${output}")
if(NOT fields MATCHES "Package: orvaneview\n" OR NOT fields MATCHES "Version: ${VERSION}\n")
  message(FATAL_ERROR "wrong package name or version:\n${fields}")
endif()
# Debian's packages of the libraries the programs load.
foreach(dep libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libopencv-core[0-9]+ libopencv-videoio[0-9]+
            libopencv-imgcodecs[0-9]+ "libspdlog[0-9.]+(-fmt[0-9]+)?"
            libfmt[0-9]+ libstdc\\+\\+6 libc6)
  if(NOT fields MATCHES "Depends:([^\n]*[ ,])?${dep}( |,|\n)")
    message(FATAL_ERROR "the package does not depend on ${dep}:\n${fields}")
  endif()
endforeach()
# The Python module and what it needs.
if(PYTHON_MODULE)
  if(NOT contents MATCHES " \\./usr/lib/python3/dist-packages/orvane\\.cpython-[^ \n]*\\.so\n")
    message(FATAL_ERROR "the Python module is not in the package:\n${contents}")
  endif()
  foreach(dep python3 python3-numpy)
    if(NOT fields MATCHES "Depends:([^\n]*[ ,])?${dep}( |,|\n)")
      message(FATAL_ERROR "the package does not depend on ${dep}:\n${fields}")
    endif()
  endforeach()
endif()
message(STATUS "${fields}")
