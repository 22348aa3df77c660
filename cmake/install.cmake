# cmake --install: the header, the engine (versioned SONAME when shared), a
# CMake package (find_package(zolrc) gives zolrc::engine) and a pkg-config file.
include(CMakePackageConfigHelpers)

install(FILES ${PROJECT_SOURCE_DIR}/include/zolrc.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS zolrc_engine EXPORT zolrcTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zolrc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(ZOLRC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zolrc)
install(EXPORT zolrcTargets NAMESPACE zolrc:: DESTINATION ${ZOLRC_CMAKE_DIR})
# A static engine brings yyjson (and uchardet) along for the consumer's link.
if(BUILD_SHARED_LIBS)
  set(ZOLRC_STATIC OFF)
  set(ZOLRC_PC_PRIVATE "")
else()
  set(ZOLRC_STATIC ON)
  set(ZOLRC_PC_PRIVATE "Requires.private: yyjson")
  if(ZOLRC_UCHARDET)
    set(ZOLRC_PC_PRIVATE "Requires.private: yyjson uchardet")
  endif()
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zolrcConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zolrcConfig.cmake INSTALL_DESTINATION ${ZOLRC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zolrcConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zolrcConfig.cmake ${PROJECT_BINARY_DIR}/zolrcConfigVersion.cmake
  DESTINATION ${ZOLRC_CMAKE_DIR})

# Relative to the .pc file, so that the installed tree can be moved (--prefix at install time).
file(RELATIVE_PATH ZOLRC_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zolrc.pc.in ${PROJECT_BINARY_DIR}/zolrc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zolrc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
