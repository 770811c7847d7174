# Installs the speech package (the install component Velomir): libvelomir and libvelomir-platform,
# its data in share/velomir, the headers of both under include/velomir/ (Velomir/... and
# Platform/..., as the code includes them), a CMake package
# configuration (find_package(Velomir), target Velomir::Velomir) and velomir.pc for pkg-config.
# The desktop library's folders and every folder's private headers (those that include another
# library's headers) are left out, so the installed headers need nothing but the C++ standard
# library.
include(CMakePackageConfigHelpers)
set(velomir_include_root ${CMAKE_INSTALL_INCLUDEDIR}/velomir)
# The package's data files (velomir::packageResources) are written at build time into the build
# tree's share/velomir, beside Velomir/libvelomir.so as share/velomir is beside lib/ once
# installed; the folders that write them install them to this destination.
set(VELOMIR_RESOURCES_DIR ${PROJECT_BINARY_DIR}/share/velomir CACHE INTERNAL "")
set(VELOMIR_RESOURCES_DESTINATION ${CMAKE_INSTALL_DATADIR}/velomir CACHE INTERNAL "")
install(TARGETS Platform Velomir EXPORT VelomirTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Velomir
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Velomir
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Velomir)

get_property(desktop_folders GLOBAL PROPERTY QUENDRA_FOLDERS_PlatformDesktop)
get_property(private_headers GLOBAL PROPERTY QUENDRA_PRIVATE_HEADERS)
set(header_exclusions)
foreach(path ${desktop_folders} ${private_headers})
  string(REGEX REPLACE "([][+.*()^$])" "\\\\\\1" path_pattern "${path}")
  list(APPEND header_exclusions REGEX "/${path_pattern}(/|$)" EXCLUDE)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Velomir ${PROJECT_SOURCE_DIR}/Platform
        DESTINATION ${velomir_include_root} COMPONENT Velomir
        FILES_MATCHING PATTERN "*.hpp" PATTERN "testdata" EXCLUDE
        PATTERN "*TestFixture.hpp" EXCLUDE PATTERN "PlatformDesktop.hpp" EXCLUDE
        ${header_exclusions})

install(EXPORT VelomirTargets NAMESPACE Velomir::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velomir COMPONENT Velomir)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelomirConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/VelomirConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velomir)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VelomirConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VelomirConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/VelomirConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Velomir COMPONENT Velomir)

# pkg-config has no notion of a language standard, so the flags name it; the prefix is the one
# given at install time (cmake --install --prefix), which the file reads back from its own place.
install(CODE "
  set(VELOMIR_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(VELOMIR_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(VELOMIR_PC_INCLUDEDIR \"${velomir_include_root}\")
  set(VELOMIR_PC_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/velomir.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/velomir.pc\" @ONLY)
  file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/velomir.pc\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
" COMPONENT Velomir)
# Installed libraries find each other beside themselves, wherever the prefix is.
set_target_properties(Platform Velomir PROPERTIES INSTALL_RPATH "\$ORIGIN")
