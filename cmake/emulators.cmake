# The emulator commands of cmake/emulators.conf, as CMake variables:
#   ZEK_EMULATOR_ARM, ZEK_EMULATOR_I386   the commands as one string each
#   ZEK_EMULATOR_ARM_LIST, ...            the same as lists of words
# Included by the toolchain files and by the top-level CMakeLists.txt.
include_guard(GLOBAL)
set(ZEK_EMULATORS_FILE ${CMAKE_CURRENT_LIST_DIR}/emulators.conf)
file(STRINGS ${ZEK_EMULATORS_FILE} zek_emulator_lines REGEX "^ZEK_EMULATOR_[A-Z0-9]+=")
foreach(line IN LISTS zek_emulator_lines)
  string(REGEX MATCH "^([A-Z0-9_]+)=(.*)$" _ "${line}")
  set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  separate_arguments(${CMAKE_MATCH_1}_LIST UNIX_COMMAND "${CMAKE_MATCH_2}")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZEK_EMULATORS_FILE})
