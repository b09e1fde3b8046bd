# What another host needs to build against an installed copy: the module and the kernel in
# lib/, the headers of the boundary under include/wpgfilter/ (included as "filter/...",
# "platform/..."), and lib/pkgconfig/wpgfilter.pc. Native builds only.
if(WIN32)
  return()
endif()
install(TARGETS wpgfilter wpg2filter imgkernel LIBRARY DESTINATION lib)
file(GLOB WPG_FILTER_HEADERS ${CMAKE_SOURCE_DIR}/include/wpgfilter/*.h)
install(FILES ${WPG_FILTER_HEADERS} DESTINATION include/wpgfilter/wpgfilter)
# The bitmap layout whose palette storage KernelSetPalette fills (its functions stay ours).
install(FILES ${CMAKE_SOURCE_DIR}/platform/host/host_bitmap.h DESTINATION include/wpgfilter/platform/host)
configure_file(${CMAKE_SOURCE_DIR}/cmake/wpgfilter.pc.in ${CMAKE_BINARY_DIR}/wpgfilter.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/wpgfilter.pc DESTINATION lib/pkgconfig)
