# ASan and UBSan for a target of the sanitizer tree (ZEK_SANITIZE): the
# module, the host, the reference and the sweep.  SCOPE is PUBLIC for a
# library whose users must be compiled and linked with them too.
include_guard(GLOBAL)
function(zek_sanitize target scope)
  if(ZEK_SANITIZE)
    target_compile_options(${target} ${scope} -fsanitize=address,undefined,float-cast-overflow
      -fno-sanitize-recover=all)
    target_link_options(${target} ${scope} -fsanitize=address,undefined)
  endif()
endfunction()
