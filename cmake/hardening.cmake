# The hardening flags that every Debian package is built with (what
# `dpkg-buildflags` gives with DEB_BUILD_MAINT_OPTIONS=hardening=+all, plus
# stack clash and control-flow protection where the compiler has them), for
# the optimised builds: Release, RelWithDebInfo and MinSizeRel. The package is
# made from such a build, so its programs carry them whoever builds it;
# `hardening-check` (devscripts) passes on each.
#
# Debug builds stay as they are: _FORTIFY_SOURCE needs optimisation and would
# only warn there. A build with sanitizers in its flags (scripts/sanitize,
# tests/fuzz/run) gets none of it either: the sanitizers do these checks
# themselves, more thoroughly, and fortified library calls would hide buffer
# accesses from them.
option(INSTALL_HARDENING "Build optimised configurations with Debian's hardening flags" ON)

if(NOT INSTALL_HARDENING)
  return()
endif()
if("${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize=")
  message(STATUS "Hardening flags left out: the build has sanitizers")
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")

set(hardening_compile -fstack-protector-strong -Wformat -Werror=format-security)
# Both need the compiler and the target to support them (x86 for
# -fcf-protection); GCC and clang on amd64 do.
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "INSTALL_HAS${flag}" result)
  check_cxx_compiler_flag(${flag} ${result})
  if(${result})
    list(APPEND hardening_compile ${flag})
  endif()
endforeach()
# Flags given from outside (CMAKE_CXX_FLAGS, CPPFLAGS turned into them) may
# already choose a fortify level; a second definition would be a warning,
# and with warnings as errors a failure.
if(NOT "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}" MATCHES "_FORTIFY_SOURCE")
  list(APPEND hardening_compile -D_FORTIFY_SOURCE=2)
endif()
add_compile_options("$<${optimised}:${hardening_compile}>")

# Full RELRO with immediate binding: the relocations are resolved at start and
# then made read-only.
check_linker_flag(CXX "LINKER:-z,relro,-z,now" INSTALL_HAS_BINDNOW)
if(INSTALL_HAS_BINDNOW)
  add_link_options("$<${optimised}:LINKER:-z,relro,-z,now>")
endif()

# Position-independent executables (compiled with -fPIE and linked with -pie),
# the libraries they link compiled with -fPIC.
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

unset(optimised)
unset(hardening_compile)
