# The targets' files of cmake/targets.conf, as CMake variables
# (ZEK_MODULE_FILE_arm-eabi4, ZEK_TOOLS_DIR_windows, ...), and
# ZEK_TARGET_DEFINITIONS, the same for the host's table of targets
# (ZEK_MODULE_FILE_ARM_EABI4="libzek.so", ...).
include_guard(GLOBAL)
set(ZEK_TARGETS_FILE ${CMAKE_CURRENT_LIST_DIR}/targets.conf)
file(STRINGS ${ZEK_TARGETS_FILE} zek_target_lines REGEX "^ZEK_[A-Z_]+_[a-z0-9-]+=")
set(ZEK_TARGET_DEFINITIONS "")
foreach(line IN LISTS zek_target_lines)
  string(REGEX MATCH "^([A-Z_]+_)([a-z0-9-]+)=(.*)$" _ "${line}")
  set(${CMAKE_MATCH_1}${CMAKE_MATCH_2} "${CMAKE_MATCH_3}")
  string(TOUPPER "${CMAKE_MATCH_2}" zek_target_upper)
  string(REPLACE "-" "_" zek_target_upper "${zek_target_upper}")
  list(APPEND ZEK_TARGET_DEFINITIONS "${CMAKE_MATCH_1}${zek_target_upper}=\"${CMAKE_MATCH_3}\"")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZEK_TARGETS_FILE})
