# QUILLO_HARDEN: compile and link as Debian's own packages are, with the flags dpkg-buildflags
# gives when every hardening feature is asked for: _FORTIFY_SOURCE, the stack protector,
# format checks, and -z relro -z now (Debian's compiler makes PIE programs by itself). Its -g
# and -O2 are left out: the build type says how to optimise and whether to keep debugging
# information.
option(QUILLO_HARDEN "Harden the build as dpkg-buildflags gives (needs dpkg-dev)" OFF)
if(QUILLO_HARDEN)
  find_program(QUILLO_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${QUILLO_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9s]?)$")
    set(QUILLO_HARDEN_${kind} ${flags})
  endforeach()
  add_compile_options(${QUILLO_HARDEN_CPPFLAGS} ${QUILLO_HARDEN_CXXFLAGS})
  add_link_options(${QUILLO_HARDEN_LDFLAGS})
  message(STATUS "Hardened: ${QUILLO_HARDEN_CPPFLAGS} ${QUILLO_HARDEN_CXXFLAGS} ${QUILLO_HARDEN_LDFLAGS}")
endif()
