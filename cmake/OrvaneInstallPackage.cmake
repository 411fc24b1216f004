# orvane_install_package(<target>)
#
# Installs a library of this project as a CMake package of the same name, in
# an install component of that name too:
#   cmake --install <build dir> --component <target> --prefix <prefix>
# Another project then uses find_package(<target>) and links
# <target>::<target>. Installed: the library, the headers below the calling
# folder's include/orvane, the exported target, and the package's config
# (made from the calling folder's cmake/<target>Config.cmake.in) and version
# files.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

function(orvane_install_package target)
  set(cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${target})
  install(TARGETS ${target} EXPORT ${target}Targets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${target}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${target} NAMELINK_COMPONENT ${target}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${target}
  )
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/orvane
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    COMPONENT ${target}
  )
  install(EXPORT ${target}Targets
    NAMESPACE ${target}::
    DESTINATION ${cmake_dir}
    COMPONENT ${target}
  )
  configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/${target}Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake
    INSTALL_DESTINATION ${cmake_dir}
  )
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion
  )
  install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
    DESTINATION ${cmake_dir}
    COMPONENT ${target}
  )
endfunction()
