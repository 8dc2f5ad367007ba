#pragma once

// QUINDLE_SANITIZED is defined in builds whose sanitizers make resident sizes
// and address-space limits meaningless; the release build runs those checks.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUINDLE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUINDLE_SANITIZED 1
#endif
#endif
