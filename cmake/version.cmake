# The release version, kept in the file VERSION alone: ZEK_VERSION.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../VERSION" ZEK_VERSION LIMIT_COUNT 1)
if(NOT ZEK_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "VERSION must hold MAJOR.MINOR.PATCH, not '${ZEK_VERSION}'")
endif()
