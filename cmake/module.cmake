# The module: one body of sources, built as this tree's deliverable.

set(ZEK_MODULE_SOURCES
  src/frame/commands.cpp
  src/frame/math_status.cpp
  src/table/definition_table.cpp
  src/instructions/number_forms.cpp
  src/instructions/soft_double.cpp
  src/instructions/arith/mul.cpp
  src/instructions/arith/div.cpp
  src/instructions/arith/ddv.cpp
  src/instructions/arith/abs.cpp
  src/instructions/scale/scl.cpp
  src/instructions/scale/scp.cpp
  src/instructions/scale/round_to_word.cpp
  src/instructions/bits/dcd_enc.cpp
  src/instructions/bits/sqc.cpp
  src/instructions/bits/swp.cpp
  src/frame/version_stamp.cpp
)
# The version stamp takes the release version from the file VERSION.
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sanitize.cmake)
cmake_path(SET ZEK_VERSION_STAMP NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../src/frame/version_stamp.cpp")
set_property(SOURCE ${ZEK_VERSION_STAMP} APPEND PROPERTY COMPILE_DEFINITIONS ZEK_VERSION="${ZEK_VERSION}")

# The binding's own files.
set(ZEK_LINUX_BINDING_SOURCES
  src/frame/entry_linux.cpp
  src/frame/host_link_linux.cpp
  src/frame/runtime_linux.cpp
)
set(ZEK_WINDOWS_BINDING_SOURCES
  src/frame/entry_windows.cpp
  src/frame/host_link_windows.cpp
  src/frame/forwarders_windows.S
  src/frame/runtime_windows.S
)

# Flags every build of the module shares: no exceptions, no RTTI, no unwind
# tables, no guarded statics, exact double arithmetic (no contraction into
# fused multiply-add), nothing exported but the entry.
set(ZEK_MODULE_FLAGS
  -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-unwind-tables -fno-asynchronous-unwind-tables
  -ffp-contract=off -fno-fast-math -frounding-math
  -fvisibility=hidden -fvisibility-inlines-hidden
  -fno-stack-protector -fno-plt
  -Wall -Wextra -Wconversion -Wshadow -Werror
)

# Optimisation of the module, whatever the build type: chosen by measured
# instruction counts and size on the ARM builds (see BENCHMARKS.md).
set(ZEK_MODULE_OPTIMIZATION -O2 CACHE STRING "optimisation flag of the module")

function(zek_add_module target output_name)
  if(ZEK_TARGET STREQUAL "windows-dll")
    # The version resource, made from its template with this release's number.
    configure_file(${CMAKE_SOURCE_DIR}/src/frame/version_windows.rc.in
      ${CMAKE_BINARY_DIR}/version_windows.rc @ONLY)
    add_library(${target} SHARED ${ZEK_MODULE_SOURCES} ${ZEK_WINDOWS_BINDING_SOURCES}
      ${CMAKE_BINARY_DIR}/version_windows.rc ${CMAKE_SOURCE_DIR}/src/frame/exports_windows.def)
    target_compile_definitions(${target} PRIVATE ZEK_BINDING_WINDOWS)
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${ZEK_MODULE_FLAGS}>"
      -march=pentium4 -msse2 -mfpmath=sse -ffreestanding -mno-stack-arg-probe)
    # A library that stands alone: no C runtime or start files (so no imports
    # and nothing to run at load: entry point 0), libgcc linked statically
    # for any helper the compiler calls, memcpy/memset/memmove from
    # runtime_windows.S.  A stdcall/cdecl mismatch is a link error rather than
    # silently fixed up; the image says it has no SEH handlers; no time stamp,
    # so equal sources give an equal file.
    target_link_options(${target} PRIVATE -nostdlib -nostartfiles -Wl,-e,0
      -Wl,--disable-stdcall-fixup -Wl,--no-seh -Wl,--no-insert-timestamp)
    target_link_libraries(${target} PRIVATE gcc)
  elseif(ZEK_TARGET STREQUAL "windows-x64")
    # The development module of zek-sim.exe: the native module's sources and
    # binding as a Windows x86-64 DLL that exports mainEntry4 alone, with no
    # time stamp, so equal sources give an equal file.
    add_library(${target} SHARED ${ZEK_MODULE_SOURCES} ${ZEK_LINUX_BINDING_SOURCES}
      ${CMAKE_SOURCE_DIR}/src/frame/exports_native_windows.def)
    # `retain` (keep the version stamp from the linker's section removal)
    # means nothing to the PE linker, which removes no section here.
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${ZEK_MODULE_FLAGS}>" -Wno-attributes)
    target_link_options(${target} PRIVATE -static-libgcc -Wl,--no-insert-timestamp)
  else()
    add_library(${target} SHARED ${ZEK_MODULE_SOURCES} ${ZEK_LINUX_BINDING_SOURCES})
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${ZEK_MODULE_FLAGS}>")
    if(ZEK_TARGET MATCHES "^arm-")
      target_compile_options(${target} PRIVATE -ffreestanding)
      # Link without the default start files (they carry EABI version 5 and
      # constructor machinery); double arithmetic and integer division come
      # from libgcc, linked in statically.
      target_link_options(${target} PRIVATE -nostdlib -nostartfiles -Wl,--no-undefined
        -Wl,-z,noexecstack -Wl,--hash-style=both)
      # libgcc brings __aeabi_dmul twice (a weak multiply-only copy and the
      # strong one beside the divide); dropping unreferenced sections drops
      # the dead copy and any unused function of ours.
      target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
      target_link_options(${target} PRIVATE -Wl,--gc-sections)
      target_link_libraries(${target} PRIVATE gcc)
    endif()
    if(ZEK_TARGET STREQUAL "arm-eabi4")
      target_compile_options(${target} PRIVATE -Wa,-meabi=4)
    elseif(ZEK_TARGET STREQUAL "arm-eabi5")
      target_compile_definitions(${target} PRIVATE ZEK_ISFLOAT_LOW_BYTE)
    endif()
    zek_sanitize(${target} PRIVATE)
  endif()
  target_compile_options(${target} PRIVATE ${ZEK_MODULE_OPTIMIZATION})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name} PREFIX "" SUFFIX "")
endfunction()
