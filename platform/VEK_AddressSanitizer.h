// Whether this build runs under AddressSanitizer: gcc says so with __SANITIZE_ADDRESS__,
// clang with __has_feature. Code that unloads libraries or measures memory asks here, so
// that both compilers' sanitizer builds are told apart from the plain one alike.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VEK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEK_ADDRESS_SANITIZER 1
#endif
#endif
