# The native module's dynamic symbol table holds the three entry points and nothing else: a
# host finds them by name, and no helper of the module can clash with one of the host's.
# cmake -DNM=... -DMODULE=libwpgfilter.so -P check_exports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -D --defined-only ${MODULE} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D ${MODULE} failed")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${text}")
list(TRANSFORM names STRIP)
list(SORT names)
if(NOT names STREQUAL "fltInfo;fltLoad;fltSave")
  message(FATAL_ERROR "${MODULE} exports: ${names}; expected fltInfo;fltLoad;fltSave")
endif()
