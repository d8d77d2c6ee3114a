# Sources that several programs compile to the same object are compiled
# once: each becomes an OBJECT library of its own, whose object a program
# links in the source's place (as an object, not from an archive, so link
# seams and GoogleTest cases stay in).
#
#   ovel_shared_objects(SOURCES <file>... [LIBS <target>...] [INCLUDES <dir>...] [TEST])
#     registers the C and C++ sources (others are left to the programs).
#     LIBS and INCLUDES give what compiling them needs
#     (the LIBS' include folders and defines; nothing is linked from them);
#     TEST adds what a test program's sources get (ovel_add_gtest's
#     libraries). Only for sources that compile the same in every program
#     that lists them: no defines, include folders or generated headers of
#     the program's own change what they include.
#
#   ovel_shared_sources(<var> <file>...)
#     sets <var> to the files with each registered source replaced by its
#     object. ovel_add_gtest maps its SOURCES this way.

function(_ovel_shared_object_name out src)
  get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
  string(MAKE_C_IDENTIFIER "${rel}" id)
  set(${out} ovel_obj_${id} PARENT_SCOPE)
endfunction()

function(ovel_shared_objects)
  cmake_parse_arguments(S "TEST" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(S_TEST)
    list(APPEND S_LIBS ovel_testsupport GTest::gmock GTest::gtest_main)
  endif()
  foreach(src IN LISTS S_SOURCES)
    if(NOT src MATCHES "\\.(cpp|cc|cxx|c)$")
      continue()
    endif()
    _ovel_shared_object_name(lib ${src})
    add_library(${lib} OBJECT ${src})
    if(S_LIBS)
      target_link_libraries(${lib} PRIVATE ${S_LIBS})
    endif()
    if(S_INCLUDES)
      target_include_directories(${lib} PRIVATE ${S_INCLUDES})
    endif()
  endforeach()
endfunction()

function(ovel_shared_sources out)
  set(mapped)
  foreach(src IN LISTS ARGN)
    set(lib "")
    if(src MATCHES "\\.(cpp|cc|cxx|c)$")
      _ovel_shared_object_name(lib ${src})
    endif()
    if(lib AND TARGET ${lib})
      list(APPEND mapped $<TARGET_OBJECTS:${lib}>)
    else()
      list(APPEND mapped ${src})
    endif()
  endforeach()
  set(${out} ${mapped} PARENT_SCOPE)
endfunction()
