include(CMakePackageConfigHelpers)

install(TARGETS kyrel3d EXPORT KyrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kyrel)

set(KYREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Kyrel)
install(EXPORT KyrelTargets NAMESPACE Kyrel:: DESTINATION ${KYREL_CMAKE_DIR})
configure_package_config_file(cmake/KyrelConfig.cmake.in
  "${CMAKE_CURRENT_BINARY_DIR}/KyrelConfig.cmake" INSTALL_DESTINATION ${KYREL_CMAKE_DIR})
write_basic_package_version_file("${CMAKE_CURRENT_BINARY_DIR}/KyrelConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/KyrelConfig.cmake" "${CMAKE_CURRENT_BINARY_DIR}/KyrelConfigVersion.cmake"
  DESTINATION ${KYREL_CMAKE_DIR})

configure_file(cmake/kyrel.pc.in "${CMAKE_CURRENT_BINARY_DIR}/kyrel.pc" @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/kyrel.pc" DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
