# 32-bit ARM Linux, soft float, the Debian armel baseline (ARMv5TE).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_C_FLAGS_INIT "-march=armv5te -marm -mfloat-abi=soft")
set(CMAKE_CXX_FLAGS_INIT "-march=armv5te -marm -mfloat-abi=soft")
# Tests run on an ARMv5TE processor model, the oldest the deliverables support,
# so an instruction such a controller lacks fails them (cmake/emulators.conf).
include(${CMAKE_CURRENT_LIST_DIR}/../emulators.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEK_EMULATOR_ARM_LIST})
