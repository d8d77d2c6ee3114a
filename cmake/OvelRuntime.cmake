# The runtime DLLs of the 32-bit build. Its modules share one unwinder,
# libgcc_s_dw2-1.dll (cmake/mingw-i686-runtime.cmake), which imports
# libwinpthread-1.dll: once every target is built, both are copied beside
# every program and DLL of the build (cmake/OvelStageRuntime.cmake), and the
# import tables of all of them are checked (scripts/check-imports.sh), which
# fails the build. The 64-bit build links its runtime statically and ships no
# runtime DLL.
set(OVEL_RUNTIME_DLLS libgcc_s_dw2-1.dll libwinpthread-1.dll)

function(ovel_stage_runtime)
  if(NOT OVEL_ARCH STREQUAL "i686")
    return()
  endif()
  set(dlls)
  foreach(name IN LISTS OVEL_RUNTIME_DLLS)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler has no ${name}, which the 32-bit modules need")
    endif()
    list(APPEND dlls ${path})
  endforeach()
  string(REPLACE ";" "|" dlls "${dlls}")
  add_custom_target(ovel_runtime ALL
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DDLLS=${dlls}
            -P ${CMAKE_SOURCE_DIR}/cmake/OvelStageRuntime.cmake
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-imports.sh ${CMAKE_BINARY_DIR}
    COMMENT "Staging the shared unwinder and checking the import tables"
    VERBATIM)
  # After every module and every staging step, whatever folder it fills.
  ovel_targets_in(targets ${CMAKE_SOURCE_DIR})
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT t STREQUAL "ovel_runtime" AND type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|UTILITY)$")
      add_dependencies(ovel_runtime ${t})
    endif()
  endforeach()
endfunction()
