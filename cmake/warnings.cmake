# The warnings every build turns on. scripts/test (and so CI) builds with
# VELLORAN_WERROR=ON, where any warning fails the build; a build of one's own
# leaves it off, so a newer compiler's new warning does not stop it.
option(VELLORAN_WERROR "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra)
if(VELLORAN_WERROR)
  add_compile_options(-Werror)
endif()
# Under the sanitizers GCC sees values "maybe used uninitialized" in the code
# they add where there are none (its manual advises against -Werror with
# them); the normal build keeps that warning.
if(VELLORAN_SANITIZE OR VELLORAN_SANITIZE_THREAD)
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()
