# The build's flags, one interface target for each kind, which every target links as it needs:
# the program's code all of them, the tests, benchmarks and fuzz targets the ones that suit them.
# Nothing is set for every target, so nothing has to be undone for some.

# Every warning the project asks for is an error: at compile time, and at the link of link-time
# optimised code, where GCC reports what it sees only once the files are put together.
add_library(kestro_warnings INTERFACE)
target_compile_options(kestro_warnings INTERFACE -Wall -Wextra -Werror)
target_link_options(kestro_warnings INTERFACE -Wall -Wextra -Werror)

# AddressSanitizer and UndefinedBehaviorSanitizer, which stop at their first report; empty
# unless the build is configured with KESTRO_SANITIZE.
add_library(kestro_sanitizers INTERFACE)
if(KESTRO_SANITIZE)
  target_compile_options(kestro_sanitizers INTERFACE -fsanitize=address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(kestro_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# Hardened as a distribution builds its packages: position-independent, the stack guarded,
# checked string and memory calls where the optimiser can see sizes, every relocation done at
# start-up and then made read-only, and no executable stack. Left out of sanitized builds, whose
# runtime does its own checking.
add_library(kestro_hardening INTERFACE)
if(NOT KESTRO_SANITIZE)
  include(CheckPIESupported)
  check_pie_supported()
  set_property(TARGET kestro_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
  target_compile_options(kestro_hardening INTERFACE -fstack-protector-strong
    -fstack-clash-protection "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  target_link_options(kestro_hardening INTERFACE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)
endif()

# Optimised across files: the grid's small accessors are inlined into the renderer and the
# screens, which shortens the start to the first frame. Only with GCC's own link-time optimiser
# and not in sanitized builds: the fuzz build's clang would need a linker plugin the system
# linker lacks. The static libraries of such objects are made with GCC's archiver, which loads
# the plugin that indexes them.
add_library(kestro_lto INTERFACE)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT KESTRO_SANITIZE AND NOT KESTRO_FUZZ)
  include(CheckIPOSupported)
  check_ipo_supported(RESULT KESTRO_LTO_SUPPORTED LANGUAGES CXX)
  if(KESTRO_LTO_SUPPORTED)
    target_compile_options(kestro_lto INTERFACE -flto=auto -fno-fat-lto-objects)
    target_link_options(kestro_lto INTERFACE -flto=auto)
    set(CMAKE_AR ${CMAKE_CXX_COMPILER_AR})
    set(CMAKE_RANLIB ${CMAKE_CXX_COMPILER_RANLIB})
  endif()
endif()

# Every function and object in a section of its own, so that a link with --gc-sections drops
# what nothing uses and fewer pages of the program are mapped in. Not in sanitized builds.
add_library(kestro_sections INTERFACE)
if(NOT KESTRO_SANITIZE)
  target_compile_options(kestro_sections INTERFACE -ffunction-sections -fdata-sections)
endif()

# What the program's own code is built with: every kind above.
add_library(kestro_program_flags INTERFACE)
target_link_libraries(kestro_program_flags INTERFACE kestro_warnings kestro_sanitizers
  kestro_hardening kestro_lto kestro_sections)
