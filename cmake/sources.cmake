# The host's and the reference's sources, for every tree that builds them:
# the trees of CMakePresets.json and the fuzzers' tree.  Absolute paths.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/emulators.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH ZEK_SOURCE_ROOT)

# The host (host/): what every build of it compiles, and each binding's
# loader (dlopen for Linux modules; our PE loader, the Windows binding's calls
# and its service entry for the Windows DLL, in the i386 host), and the
# system loader of the Windows builds of zek-sim (with the Windows binding's
# calls in the 32-bit one).
set(ZEK_HOST_SOURCES host.cpp targets.cpp table_rows.cpp linux_services.cpp module_version.cpp
  pe_image.cpp module_check.cpp module_check_elf.cpp)
set(ZEK_HOST_LINUX_BINDING_SOURCES linux_binding.cpp)
set(ZEK_HOST_LINUX_LOADER_SOURCES loader_dlopen.cpp code_range.cpp ${ZEK_HOST_LINUX_BINDING_SOURCES})
set(ZEK_HOST_WINDOWS_BINDING_SOURCES windows_binding_i386.cpp service_entry_i386.S)
set(ZEK_HOST_WINDOWS_LOADER_SOURCES loader_pe.cpp code_range.cpp ${ZEK_HOST_WINDOWS_BINDING_SOURCES})
set(ZEK_HOST_WIN32_LOADER_SOURCES loader_win32.cpp)
foreach(list SOURCES LINUX_BINDING_SOURCES LINUX_LOADER_SOURCES WINDOWS_BINDING_SOURCES WINDOWS_LOADER_SOURCES WIN32_LOADER_SOURCES)
  list(TRANSFORM ZEK_HOST_${list} PREPEND ${ZEK_SOURCE_ROOT}/host/)
endforeach()
# The emulator commands and the module files of the host's table of targets.
set(ZEK_HOST_EMULATOR_DEFINITIONS ZEK_EMULATOR_ARM="${ZEK_EMULATOR_ARM}"
  ZEK_EMULATOR_I386="${ZEK_EMULATOR_I386}" ${ZEK_TARGET_DEFINITIONS})

# The reference (reference/).
set(ZEK_REFERENCE_SOURCES numeric.cpp instructions.cpp arithmetic.cpp scaling.cpp frame_model.cpp outcomes.cpp)
list(TRANSFORM ZEK_REFERENCE_SOURCES PREPEND ${ZEK_SOURCE_ROOT}/reference/)

# The suite's case tables (tests/cases/tables/), which the suite runs and
# the fuzzers' seed writer encodes (fuzz/case_seeds.cpp, with the encoding of
# a call in the fuzzers' inputs).
file(GLOB ZEK_CASE_TABLE_SOURCES CONFIGURE_DEPENDS ${ZEK_SOURCE_ROOT}/tests/cases/tables/*.cpp)
set(ZEK_CASE_SEED_SOURCES ${ZEK_SOURCE_ROOT}/fuzz/case_seeds.cpp ${ZEK_SOURCE_ROOT}/fuzz/call_encoding.cpp)

# The mnemonics of the instruction list (src/interface/instruction_list.h),
# in table order: one fuzzer per row.  Read again whenever the list changes.
set(ZEK_INSTRUCTION_LIST ${ZEK_SOURCE_ROOT}/src/interface/instruction_list.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZEK_INSTRUCTION_LIST})
file(READ ${ZEK_INSTRUCTION_LIST} zek_list_text)
string(REGEX MATCHALL "\n +ZEK_INSTRUCTION\\([A-Z0-9]+," ZEK_INSTRUCTION_ROWS "${zek_list_text}")
list(TRANSFORM ZEK_INSTRUCTION_ROWS REPLACE "^\n +ZEK_INSTRUCTION\\(([A-Z0-9]+),$" "\\1")
