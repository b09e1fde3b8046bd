# The Windows build (mingw-w64): wpgfilter.dll and wpg2filter.dll with their exact export
# tables, importing the kernel's services by ordinal only, and imgkernel.dll exporting them by
# name and ordinal. Included from the top-level CMakeLists.txt once the targets exist.

# Export tables from the .def files. They carry the 32-bit stdcall names (fltInfo@4); the
# 64-bit build has no decoration, so it links with copies that drop it.
set(WPG_DEF_DIR ${CMAKE_BINARY_DIR}/def)
function(wpg_windows_def source output)
  file(READ ${source} text)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*)@[0-9]+" "\\1" text "${text}")
  endif()
  foreach(extra ${ARGN})
    if(extra STREQUAL "NONAME")
      string(REGEX REPLACE "( @[0-9]+)(\r?\n)" "\\1 NONAME\\2" text "${text}")
    endif()
  endforeach()
  file(WRITE ${output} "${text}")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
wpg_windows_def(${CMAKE_SOURCE_DIR}/modules/wpg1/wpgfilter.def ${WPG_DEF_DIR}/wpgfilter.def)
wpg_windows_def(${CMAKE_SOURCE_DIR}/modules/wpg2/wpg2filter.def ${WPG_DEF_DIR}/wpg2filter.def)
wpg_windows_def(${CMAKE_SOURCE_DIR}/platform/imgkernel/imgkernel.def ${WPG_DEF_DIR}/imgkernel.def)
wpg_windows_def(${CMAKE_SOURCE_DIR}/platform/imgkernel/imgkernel.def
                ${WPG_DEF_DIR}/imgkernel_ordinals.def NONAME)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(WPG_DLL_ENTRY DllMain)
else()
  set(WPG_DLL_ENTRY _DllMain@12)
endif()

# imgkernel.dll: the kernel services by name and ordinal, the C runtime linked in.
set_target_properties(imgkernel PROPERTIES PREFIX "" LINK_DEPENDS ${WPG_DEF_DIR}/imgkernel.def)
target_link_options(imgkernel PRIVATE ${WPG_DEF_DIR}/imgkernel.def -Wl,--kill-at)

# Import libraries for programs that link the DLLs by name. The linker's own would name the
# stdcall symbols undecorated (--kill-at), so dlltool makes them from the .def files instead:
# decorated symbols (KernelOpen@12) bound to the undecorated export names.
function(wpg_named_import_lib target def)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --kill-at --dllname $<TARGET_FILE_NAME:${target}>
            --input-def ${def} --output-lib $<TARGET_LINKER_FILE:${target}>
    VERBATIM)
endfunction()
wpg_named_import_lib(imgkernel ${WPG_DEF_DIR}/imgkernel.def)

# The import library the module links: the eight services by ordinal, no names.
set(WPG_KERNEL_ORDINALS ${CMAKE_BINARY_DIR}/lib/libimgkernel_ordinals.a)
add_custom_command(OUTPUT ${WPG_KERNEL_ORDINALS}
  COMMAND ${CMAKE_DLLTOOL} --kill-at --dllname imgkernel.dll
          --input-def ${WPG_DEF_DIR}/imgkernel_ordinals.def --output-lib ${WPG_KERNEL_ORDINALS}
  DEPENDS ${WPG_DEF_DIR}/imgkernel_ordinals.def
  COMMENT "Import library of imgkernel.dll by ordinal")
add_custom_target(imgkernel_ordinals DEPENDS ${WPG_KERNEL_ORDINALS})

# wpgfilter.dll and wpg2filter.dll: no C runtime start-up code (it would bring writable data
# and an entry of its own): DllMain is the entry point, and a module needs only a few C runtime
# calls (msvcrt) and libgcc's helpers, linked in.
function(wpg_windows_module target def)
  set_target_properties(${target} PROPERTIES
    PREFIX "" LINK_LIBRARIES "" LINK_DEPENDS ${def})
  add_dependencies(${target} imgkernel_ordinals imgkernel)
  target_link_options(${target} PRIVATE
    -nostartfiles -nodefaultlibs -Wl,--kill-at -Wl,--entry,${WPG_DLL_ENTRY} ${def})
  target_link_libraries(${target} PRIVATE ${WPG_KERNEL_ORDINALS} msvcrt kernel32 gcc)
  # The 32-bit module needs no unwind tables (no exceptions cross it); 64-bit Windows requires
  # them to walk the stack through any function, so they stay there.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    foreach(objects ${ARGN})
      target_compile_options(${objects} PRIVATE -fno-asynchronous-unwind-tables)
    endforeach()
  endif()
  wpg_named_import_lib(${target} ${def})
endfunction()
wpg_windows_module(wpgfilter ${WPG_DEF_DIR}/wpgfilter.def wpgfilter_objects)
wpg_windows_module(wpg2filter ${WPG_DEF_DIR}/wpg2filter.def wpg2filter_objects wpg2filter_entry)

if(WPG_BUILD_TESTS AND EXISTS ${CMAKE_SOURCE_DIR}/tests/interface/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/interface ${CMAKE_BINARY_DIR}/tests/interface)
endif()

# The C99 printf family (%zu, %lld) for everything built from here on: the test programs and
# tools print sizes; msvcrt's own printf does not know these.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
