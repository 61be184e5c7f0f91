# cmake --install: the program, the library (shared and static), its header
# and a package configuration for find_package(brevanto).
include(CMakePackageConfigHelpers)

set(BREVANTO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/brevanto)

install(TARGETS brevanto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brevanto_shared brevanto_static EXPORT brevantoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/brevanto/brevanto.hpp
              ${CMAKE_CURRENT_SOURCE_DIR}/include/brevanto/error.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brevanto)
install(EXPORT brevantoTargets NAMESPACE brevanto::
        DESTINATION ${BREVANTO_CMAKE_DIR})

configure_package_config_file(
  ${CMAKE_CURRENT_SOURCE_DIR}/cmake/brevantoConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/brevantoConfig.cmake
  INSTALL_DESTINATION ${BREVANTO_CMAKE_DIR})
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/brevantoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brevantoConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/brevantoConfigVersion.cmake
        DESTINATION ${BREVANTO_CMAKE_DIR})
