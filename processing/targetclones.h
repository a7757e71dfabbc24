#pragma once

// A function built in several versions for the processor's instruction sets,
// the best one chosen when the program loads. That choice runs before
// ThreadSanitizer's runtime is up, so a build with it keeps the plain
// version only.
#if defined(__SANITIZE_THREAD__)
#define VZ_TARGET_CLONES(...)
#else
#define VZ_TARGET_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#endif
