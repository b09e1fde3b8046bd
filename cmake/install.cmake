# What another host needs to build against an installed copy: the modules and the kernel in
# the library folder (lib/, or lib/<triplet> under /usr), the installed ABI (include/wpgfilter: host records, host bitmap, entry points, result
# codes, kernel services and memory files, C99 and C++ alike) under include/wpgfilter/, included
# as "wpgfilter/...", and lib/pkgconfig/wpgfilter.pc. Native builds only.
if(WIN32)
  return()
endif()
install(TARGETS wpgfilter wpg2filter imgkernel LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/wpgfilter DESTINATION include FILES_MATCHING PATTERN "*.h")
# The .pc file names the prefix given at install time (cmake --install --prefix), never the
# DESTDIR a package is staged in, so the rpath it hands a host is the installed lib/.
install(CODE "
  set(WPG_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(WPG_PC_VERSION \"${PROJECT_VERSION}\")
  set(WPG_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/cmake/wpgfilter.pc.in\" \"${CMAKE_BINARY_DIR}/wpgfilter.pc\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/wpgfilter.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
