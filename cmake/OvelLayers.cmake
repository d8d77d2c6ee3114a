# The engine's sources are its own: no target defined outside cmd/engine may
# take cmd/engine/src on its include path or compile a source from there.
# What the families and their tests need is under cmd/engine/include (and, for
# tests, the seams target ovelcmd_engine_seams). Run once every target is
# defined; uses ovel_targets_in (cmake/OvelPch.cmake).
function(ovel_check_engine_sources_private)
  set(engine ${CMAKE_SOURCE_DIR}/cmd/engine)
  ovel_targets_in(targets ${CMAKE_SOURCE_DIR})
  set(offenders)
  foreach(t IN LISTS targets)
    get_target_property(dir ${t} SOURCE_DIR)
    string(FIND "${dir}/" "${engine}/" at)
    if(at EQUAL 0)
      continue()
    endif()
    set(entries)
    foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES SOURCES INTERFACE_SOURCES)
      get_target_property(values ${t} ${property})
      if(values)
        list(APPEND entries ${values})
      endif()
    endforeach()
    foreach(entry IN LISTS entries)
      # A relative entry is the target's folder's; "..": as the compiler reads it.
      cmake_path(ABSOLUTE_PATH entry BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      string(FIND "${path}/" "${engine}/src/" at)
      string(FIND "${path}" "${engine}/src>" inGenex)
      if(at GREATER_EQUAL 0 OR inGenex GREATER_EQUAL 0)
        list(APPEND offenders "${t} (${dir}): ${entry}")
      endif()
    endforeach()
  endforeach()
  if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "cmd/engine/src is the engine's own; these targets name it:\n  ${text}\n"
      "Use the engine's headers under cmd/engine/include, or ovelcmd_engine_seams for its test seams.")
  endif()
endfunction()
