// Settings for sanitized builds, compiled into every program that uses the kit so that they
// hold however the program is started (ctest, the end-to-end harness, a shell).
#if defined(__SANITIZE_ADDRESS__)

// The system libraries under the kit keep a few allocations for the life of the process
// (fontconfig's parsed configuration, SDL's and X11's per-display state); they are not ours
// to free and are no leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libSDL2-2.0.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libdbus-1.so\n"
           "leak:libfreetype.so\n";
}

extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

#endif
