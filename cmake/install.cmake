# cmake --install: the header, the engine (versioned SONAME when shared), a
# CMake package (find_package(zolrc) gives zolrc::engine) and a pkg-config file.
include(CMakePackageConfigHelpers)

# Each installed binary finds the libraries it needs from the prefix through a
# RUNPATH relative to itself ($ORIGIN), so that a prefix works wherever it is
# installed or moved, with no LD_LIBRARY_PATH and no ldconfig. A RUNPATH is
# not inherited by the libraries a binary loads: each one that needs another
# of ours carries its own. The engine needs only the system's libraries.
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(ZOLRC_BIN_TO_LIB "${CMAKE_INSTALL_FULL_LIBDIR}")
else()
  file(RELATIVE_PATH ZOLRC_BIN_TO_LIB "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
  set(ZOLRC_BIN_TO_LIB "$ORIGIN/${ZOLRC_BIN_TO_LIB}")
endif()
if(BUILD_SHARED_LIBS)
  # bin/zolrc: the engine and the tag reader in the library folder.
  set_target_properties(zolrc PROPERTIES INSTALL_RPATH "${ZOLRC_BIN_TO_LIB}")
  # The tag reader: the engine beside it.
  if(TARGET zolrc_audio)
    set_target_properties(zolrc_audio PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endif()
# The JNI libraries, in a folder of their own below the library folder: the
# binding's, its copy of yyjson beside it; the tag reader's, the tag reader
# one folder up (which finds the engine by its own RUNPATH).
if(TARGET zolrc_jni)
  set_target_properties(zolrc_jni PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
if(TARGET zolrc_audio_jni)
  set_target_properties(zolrc_audio_jni PROPERTIES INSTALL_RPATH "$ORIGIN/..")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/include/zolrc.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS zolrc_engine EXPORT zolrcTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zolrc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/zolrc.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)  # man zolrc
# The tag reader: find_package(zolrc COMPONENTS audio) gives zolrc::audio.
if(TARGET zolrc_audio)
  install(FILES ${PROJECT_SOURCE_DIR}/include/zolrc_audio.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(TARGETS zolrc_audio EXPORT zolrcAudioTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The Java binding: zolrc.jar, and libzolrc_jni.so in a folder of its own
# with the yyjson it was linked against (Debian ships no static one), which
# its RUNPATH of $ORIGIN finds there. Kept apart from the engine, so that this
# copy of yyjson is seen by nothing else.
if(TARGET zolrc_jar)
  install(FILES ${PROJECT_BINARY_DIR}/zolrc.jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
endif()
if(TARGET zolrc_audio_jni)
  # Beside the binding's library; the tag reader it needs is one folder up.
  install(TARGETS zolrc_audio_jni LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zolrc)
endif()
if(TARGET zolrc_jni)
  install(TARGETS zolrc_jni LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zolrc)
  get_filename_component(ZOLRC_YYJSON_REAL ${YYJSON_LIBRARY} REALPATH)
  if(ZOLRC_YYJSON_REAL MATCHES "\\.so")
    # Under the name the library asks for: its SONAME, libyyjson.so.MAJOR.
    get_filename_component(ZOLRC_YYJSON_NAME ${ZOLRC_YYJSON_REAL} NAME)
    string(REGEX REPLACE "^(libyyjson\\.so\\.[0-9]+).*" "\\1" ZOLRC_YYJSON_SONAME "${ZOLRC_YYJSON_NAME}")
    install(FILES ${ZOLRC_YYJSON_REAL} DESTINATION ${CMAKE_INSTALL_LIBDIR}/zolrc RENAME ${ZOLRC_YYJSON_SONAME})
  endif()
endif()

set(ZOLRC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zolrc)
install(EXPORT zolrcTargets NAMESPACE zolrc:: DESTINATION ${ZOLRC_CMAKE_DIR})
if(TARGET zolrc_audio)
  install(EXPORT zolrcAudioTargets NAMESPACE zolrc:: DESTINATION ${ZOLRC_CMAKE_DIR})
endif()
# A static engine brings yyjson, expat (and uchardet) along for the consumer's link.
if(BUILD_SHARED_LIBS)
  set(ZOLRC_STATIC OFF)
  set(ZOLRC_PC_PRIVATE "")
else()
  set(ZOLRC_STATIC ON)
  set(ZOLRC_PC_PRIVATE "Requires.private: yyjson expat")
  if(ZOLRC_UCHARDET)
    set(ZOLRC_PC_PRIVATE "Requires.private: yyjson expat uchardet")
  endif()
endif()
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zolrcConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zolrcConfig.cmake INSTALL_DESTINATION ${ZOLRC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zolrcConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zolrcConfig.cmake ${PROJECT_BINARY_DIR}/zolrcConfigVersion.cmake
  DESTINATION ${ZOLRC_CMAKE_DIR})

# The prefix is the one installed to, which `cmake --install --prefix` may set
# only then: the file is written at install time.
set(ZOLRC_PREFIX "@ZOLRC_PREFIX@")  # kept for the second pass
configure_file(${CMAKE_CURRENT_LIST_DIR}/zolrc.pc.in ${PROJECT_BINARY_DIR}/zolrc.pc.in @ONLY)
install(CODE "set(ZOLRC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/zolrc.pc.in\" \"${PROJECT_BINARY_DIR}/zolrc.pc\" @ONLY)")
install(FILES ${PROJECT_BINARY_DIR}/zolrc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(TARGET zolrc_audio)
  set(ZOLRC_AUDIO_PC_PRIVATE "Requires.private: taglib")
  if(NOT BUILD_SHARED_LIBS)
    set(ZOLRC_AUDIO_PC_PRIVATE "Requires.private: taglib\nLibs.private: -lstdc++")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/zolrc-audio.pc.in ${PROJECT_BINARY_DIR}/zolrc-audio.pc.in @ONLY)
  install(CODE "set(ZOLRC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(\"${PROJECT_BINARY_DIR}/zolrc-audio.pc.in\" \"${PROJECT_BINARY_DIR}/zolrc-audio.pc\" @ONLY)")
  install(FILES ${PROJECT_BINARY_DIR}/zolrc-audio.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
