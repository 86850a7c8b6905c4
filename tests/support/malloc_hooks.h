// AddressSanitizer's allocation hooks, for tests that count what a stretch of frames allocates.
// QUILLO_HAS_MALLOC_HOOKS is defined only in sanitized builds, where the hooks exist.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QUILLO_HAS_MALLOC_HOOKS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*,
                                                                          std::size_t),
                                                         void (*onFree)(const volatile void*));
#endif
