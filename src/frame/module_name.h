#ifndef ZEK_FRAME_MODULE_NAME_H
#define ZEK_FRAME_MODULE_NAME_H

// The module's name: three letters and five spaces, the first argument of
// every frame message.
static constexpr char kModuleName[] = "ZEK     ";
static_assert(sizeof(kModuleName) == 9, "eight characters and a NUL");

#endif
