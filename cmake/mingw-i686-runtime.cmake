# The runtime link of the 32-bit modules, appended to CMake's link rules
# (CMAKE_USER_MAKE_RULES_OVERRIDE of the i686 toolchain; read again at every
# configure, unlike cached flags).
#
# A static libgcc would give every module an unwinder of its own, which knows
# only the frames that module registered: an exception thrown in one DLL and
# caught in another (the base framework's exceptions, caught by the engine)
# would find no handler and end the process. Every module links the one
# shared libgcc, libgcc_s_dw2-1.dll, and imports its frame registration
# (-shared-libgcc); cmake/OvelRuntime.cmake stages it beside the programs.
#
# libstdc++ and winpthread stay static. Without -static the driver's own
# -lpthread would take the DLL, so both are linked statically after the link
# libraries, libstdc++ first: its thread calls resolve to the static
# winpthread before the driver's libraries come.
#
# CMake reads this file once per language, after that language's rules are
# set; a rule already extended is left as it is.
set(_ovel_runtime "-shared-libgcc -static-libstdc++ -Wl,-Bstatic -lstdc++ -lpthread -Wl,-Bdynamic")
foreach(_lang C CXX)
  foreach(_rule LINK_EXECUTABLE CREATE_SHARED_LIBRARY CREATE_SHARED_MODULE)
    set(_rule_var CMAKE_${_lang}_${_rule})
    if(DEFINED ${_rule_var} AND NOT "${${_rule_var}}" MATCHES "-shared-libgcc")
      string(REPLACE "<LINK_LIBRARIES>" "<LINK_LIBRARIES> ${_ovel_runtime}" ${_rule_var} "${${_rule_var}}")
    endif()
  endforeach()
endforeach()
