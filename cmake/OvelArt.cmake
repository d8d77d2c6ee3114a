# Pictures of the window modules, drawn at build time from one table per
# module (cmake/art/ovel_art.py describes the table).
#
#   ovel_generate_art(<target> TABLE <file>... OUT <dir>)
#
# (several tables are read in order as one: a module's own pictures after
# the control kit's).
# writes the pictures and <dir>/art.rc, and compiles art.rc into <target>:
# PNG pictures become resources of type "PNG", bitmaps BITMAP resources.
# <dir>/art_probes.h lists the pictures' probe pixels for tests.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(OVEL_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "")
set(OVEL_ART_TOOL ${CMAKE_CURRENT_LIST_DIR}/art/ovel_art.py CACHE INTERNAL "")

function(ovel_generate_art target)
  cmake_parse_arguments(A "" "OUT" "TABLE" ${ARGN})
  if(NOT A_TABLE OR NOT A_OUT)
    message(FATAL_ERROR "ovel_generate_art(${target}): TABLE and OUT are required")
  endif()
  set(tables)
  set(table_args)
  foreach(t ${A_TABLE})
    get_filename_component(table ${t} ABSOLUTE)
    list(APPEND tables ${table})
    list(APPEND table_args --table ${table})
  endforeach()
  set(rc ${A_OUT}/art.rc)
  # The pictures of one set of tables are drawn once: a later target with the
  # same tables gets a copy of the first one's art.rc (which names the first
  # one's pictures) and art_probes.h in its OUT.
  string(MD5 key "${tables}")
  get_property(drawn GLOBAL PROPERTY OVEL_ART_${key})
  if(drawn)
    list(GET drawn 0 drawn_dir)
    list(GET drawn 1 drawn_target)
    add_custom_command(OUTPUT ${rc} ${A_OUT}/art_probes.h
      COMMAND ${CMAKE_COMMAND} -E make_directory ${A_OUT}
      COMMAND ${CMAKE_COMMAND} -E copy ${drawn_dir}/art.rc ${drawn_dir}/art_probes.h ${A_OUT}
      DEPENDS ${drawn_dir}/art.rc ${drawn_dir}/art_probes.h
      COMMENT "Copying the pictures' resource script for ${target}"
      VERBATIM)
    add_dependencies(${target} ${drawn_target})
  else()
    add_custom_command(OUTPUT ${rc} ${A_OUT}/art_probes.h
      COMMAND ${OVEL_PYTHON} ${OVEL_ART_TOOL} ${table_args} --out ${A_OUT}
      DEPENDS ${tables} ${OVEL_ART_TOOL}
      COMMENT "Drawing the pictures of ${target}"
      VERBATIM)
    add_custom_target(${target}_art_drawing DEPENDS ${rc} ${A_OUT}/art_probes.h)
    set_property(GLOBAL PROPERTY OVEL_ART_${key} "${A_OUT};${target}_art_drawing")
  endif()
  target_sources(${target} PRIVATE ${rc})
endfunction()

# Language files of a window module (UTF-8 in the tree), written as
# UTF-16LE into <dir> when <target> is built.
#
#   ovel_language_files(<target> OUT <dir> FILES <file>...)
set(OVEL_LANGFILE_TOOL ${CMAKE_CURRENT_LIST_DIR}/art/ovel_langfile.py CACHE INTERNAL "")
function(ovel_language_files target)
  cmake_parse_arguments(L "" "OUT" "FILES" ${ARGN})
  set(sources)
  set(outputs)
  foreach(f ${L_FILES})
    get_filename_component(abs ${f} ABSOLUTE)
    get_filename_component(name ${f} NAME)
    list(APPEND sources ${abs})
    list(APPEND outputs ${L_OUT}/${name})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${OVEL_PYTHON} ${OVEL_LANGFILE_TOOL} ${L_OUT} ${sources}
    DEPENDS ${sources} ${OVEL_LANGFILE_TOOL}
    COMMENT "Writing the language files of ${target}"
    VERBATIM)
  add_custom_target(${target}_language_files DEPENDS ${outputs})
  add_dependencies(${target} ${target}_language_files)
endfunction()

# Loose picture and sound files that ship beside the programs (the OSD's
# multi-page pictures, message pictures, sounds), written from a table
# (cmake/art/ovel_osdart.py describes it) by the new target <target>.
#
#   ovel_loose_art(<target> TABLE <file> OUT <dir>)
set(OVEL_LOOSE_ART_TOOL ${CMAKE_CURRENT_LIST_DIR}/art/ovel_osdart.py CACHE INTERNAL "")
function(ovel_loose_art target)
  cmake_parse_arguments(A "" "OUT;TABLE" "" ${ARGN})
  get_filename_component(table ${A_TABLE} ABSOLUTE)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.files)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${OVEL_PYTHON} ${OVEL_LOOSE_ART_TOOL} --table ${table} --out ${A_OUT} --stamp ${stamp}
    DEPENDS ${table} ${OVEL_LOOSE_ART_TOOL}
    COMMENT "Drawing the files of ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()

# Named loose pictures (a table whose ids are file names: <name>.png), drawn
# with the module art tool and copied into <dir> by the new target
# <target>, for programs that read them from a folder beside them.
#
#   ovel_named_pictures(<target> TABLE <file>... OUT <dir>)
function(ovel_named_pictures target)
  cmake_parse_arguments(A "" "OUT" "TABLE" ${ARGN})
  set(tables)
  set(table_args)
  set(names)
  foreach(t ${A_TABLE})
    get_filename_component(table ${t} ABSOLUTE)
    list(APPEND tables ${table})
    list(APPEND table_args --table ${table})
    file(STRINGS ${table} lines REGEX "^[a-z_0-9]+[ \t]+png")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "^[a-z_0-9]+" name "${line}")
      list(APPEND names ${name}.png)
    endforeach()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tables})
  set(drawn_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_pictures)
  list(TRANSFORM names PREPEND ${A_OUT}/ OUTPUT_VARIABLE staged)
  list(TRANSFORM names PREPEND ${drawn_dir}/ OUTPUT_VARIABLE drawn)
  add_custom_command(OUTPUT ${staged}
    COMMAND ${OVEL_PYTHON} ${OVEL_ART_TOOL} ${table_args} --out ${drawn_dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${A_OUT}
    COMMAND ${CMAKE_COMMAND} -E copy ${drawn} ${A_OUT}
    DEPENDS ${tables} ${OVEL_ART_TOOL}
    COMMENT "Drawing the pictures of ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${staged})
endfunction()

# The suite's icon (the main program's icon script, 16 and 32 pixels), drawn
# once, as the icon of a program's resource script: the script names it
# "suite.ico".
#
#   ovel_suite_icon(<target> <resource script>)
set(OVEL_SUITE_ICON_SCRIPT ${CMAKE_SOURCE_DIR}/startup/OvelSettings/make_icon.py CACHE INTERNAL "")
set(OVEL_SUITE_ICON_DIR ${CMAKE_BINARY_DIR}/suite-icon CACHE INTERNAL "")
function(ovel_suite_icon target rc)
  set(icon ${OVEL_SUITE_ICON_DIR}/suite.ico)
  if(NOT TARGET ovel_suite_icon_drawing)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${OVEL_SUITE_ICON_DIR}
      COMMAND ${OVEL_PYTHON} ${OVEL_SUITE_ICON_SCRIPT} ${icon}
      DEPENDS ${OVEL_SUITE_ICON_SCRIPT}
      COMMENT "Drawing the suite's icon"
      VERBATIM)
    add_custom_target(ovel_suite_icon_drawing DEPENDS ${icon})
  endif()
  add_dependencies(${target} ovel_suite_icon_drawing)
  target_include_directories(${target} PRIVATE ${OVEL_SUITE_ICON_DIR})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${icon})
endfunction()
