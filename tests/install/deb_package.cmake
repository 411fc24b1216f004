# Builds the Debian packages with CPack from the build tree and checks their
# file lists and dependencies with dpkg-deb: orvaneview, and python3-orvane
# with the Python module (which orvaneview does not hold or need).
# Variables: BUILD_DIR, WORK_DIR, CPACK, DPKG_DEB, VERSION; PYTHON_MODULE
# (ON when the Python module is built).
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

run("cpack" ${CPACK} -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK_DIR}")
file(GLOB all_debs "${WORK_DIR}/*.deb")
file(GLOB debs "${WORK_DIR}/orvaneview_${VERSION}_*.deb")
file(GLOB python_debs "${WORK_DIR}/python3-orvane_${VERSION}_*.deb")
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one orvaneview_${VERSION}_<arch>.deb in ${WORK_DIR}, found: ${all_debs}")
endif()
list(LENGTH all_debs packages)
list(LENGTH python_debs python_packages)
if(PYTHON_MODULE)
  set(expected_packages 2)
  set(expected_python 1)
else()
  set(expected_packages 1)
  set(expected_python 0)
endif()
if(NOT packages EQUAL expected_packages OR NOT python_packages EQUAL expected_python)
  message(FATAL_ERROR "expected orvaneview and, with the Python module, python3-orvane: ${all_debs}")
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

run("dpkg-deb --field" ${DPKG_DEB} --field "${debs}" Package Version Depends Description)
# Long fields continue on lines that start with a space.
string(REPLACE "\n " " " fields "${output}")
if(NOT fields MATCHES "Package: orvaneview\n" OR NOT fields MATCHES "Version: ${VERSION}\n")
  message(FATAL_ERROR "wrong package name or version:\n${fields}")
endif()
if(NOT fields MATCHES "Description: [^\n]+ OrvaneView shows")
  message(FATAL_ERROR "the package's description is missing:\n${fields}")
endif()
# Debian's packages of the libraries the programs load.
foreach(dep libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libopencv-core[0-9]+ libopencv-videoio[0-9]+
            libopencv-imgcodecs[0-9]+ "libspdlog[0-9.]+(-fmt[0-9]+)?"
            libfmt[0-9]+ libstdc\\+\\+6 libc6)
  if(NOT fields MATCHES "Depends:([^\n]*[ ,])?${dep}( |,|\n)")
    message(FATAL_ERROR "the package does not depend on ${dep}:\n${fields}")
  endif()
endforeach()
# The viewer's package holds no Python module and needs neither Python nor NumPy.
if(contents MATCHES "python" OR fields MATCHES "python3")
  message(FATAL_ERROR "orvaneview holds or needs Python:\n${contents}\n${fields}")
endif()
# The Python module's package: the module, its stub, and what it needs.
if(PYTHON_MODULE)
  run("dpkg-deb --contents" ${DPKG_DEB} --contents "${python_debs}")
  set(python_contents "${output}")
  foreach(pattern "\\./usr/lib/python3/dist-packages/orvane\\.cpython-[^ \n]*\\.so"
                  "\\./usr/lib/python3/dist-packages/orvane\\.pyi")
    if(NOT python_contents MATCHES " ${pattern}\n")
      message(FATAL_ERROR "${pattern} is not in python3-orvane:\n${python_contents}")
    endif()
  endforeach()
  if(python_contents MATCHES "/usr/bin/|/usr/include/|libOrvane")
    message(FATAL_ERROR "python3-orvane holds files of orvaneview:\n${python_contents}")
  endif()
  run("dpkg-deb --field" ${DPKG_DEB} --field "${python_debs}" Package Version Depends)
  string(REPLACE "\n " " " python_fields "${output}")
  if(NOT python_fields MATCHES "Package: python3-orvane\n" OR NOT python_fields MATCHES "Version: ${VERSION}\n")
    message(FATAL_ERROR "wrong package name or version:\n${python_fields}")
  endif()
  string(REPLACE "." "\\." version_pattern "${VERSION}")
  foreach(dep "orvaneview \\(= ${version_pattern}\\)" python3 python3-numpy)
    if(NOT python_fields MATCHES "Depends:([^\n]*[ ,])?${dep}( |,|\n)")
      message(FATAL_ERROR "python3-orvane does not depend on ${dep}:\n${python_fields}")
    endif()
  endforeach()
  message(STATUS "${python_fields}")
endif()
message(STATUS "${fields}")
