# The Windows trees of zek-sim, which build only what the Windows archive
# holds (no tests, no demonstration):
#   windows-x64     zek-sim.exe, 64-bit, and the development module it loads
#                   for the native target (same sources, built as a DLL)
#   windows-helper  the 32-bit zek-sim.exe that zek-sim.exe starts for the
#                   windows target: it loads zek.qrb with LoadLibrary
# Both load modules through the system loader (host/loader_win32.cpp) and are
# linked statically, so they need no MinGW DLL.
set(ZEK_HOST_WIN32 ON)
if(ZEK_TARGET STREQUAL "windows-x64")
  set(ZEK_HOST_TARGET native)
  get_filename_component(zek_native_dll ${ZEK_MODULE_FILE_native-windows} NAME)
  zek_add_module(zek_module ${zek_native_dll})
else()
  set(ZEK_HOST_TARGET windows)
endif()
# The POSIX names the host and the simulator use, on Windows
# (host/posix_on_windows.h); not in the module.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:--include=${CMAKE_SOURCE_DIR}/host/posix_on_windows.h>" -msse2 -mfpmath=sse)
# No time stamp in the images, so equal sources give equal files.
add_link_options(-static -Wl,--no-insert-timestamp)
# The ELF names of the module file check, from the C library's <elf.h>,
# which MinGW lacks: a copy without its one Linux-only include.
file(READ /usr/include/elf.h zek_elf_header)
string(REPLACE "#include <bits/auxv.h>" "" zek_elf_header "${zek_elf_header}")
file(WRITE ${CMAKE_BINARY_DIR}/windows-headers/elf.h "${zek_elf_header}")
include_directories(SYSTEM ${CMAKE_BINARY_DIR}/windows-headers)
add_subdirectory(host)
add_subdirectory(reference)
add_subdirectory(measure)
add_subdirectory(tools)
# zek-sim.exe's manifest (tools/sim/windows/zek-sim.rc): UTF-8 as its code page.
enable_language(RC)
target_sources(zek-sim PRIVATE ${CMAKE_SOURCE_DIR}/tools/sim/windows/zek-sim.rc)
