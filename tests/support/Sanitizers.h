#pragma once

// HALCYON_REPLACES_ALLOCATOR: whether a test binary may put counting versions of malloc and
// its family in front of the C library's. A sanitizer owns malloc (ThreadSanitizer calls it
// while it starts, AddressSanitizer before a replacement could reach the C library), so
// those builds count nothing and their counting tests skip.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALCYON_REPLACES_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HALCYON_REPLACES_ALLOCATOR 0
#endif
#endif
#ifndef HALCYON_REPLACES_ALLOCATOR
#define HALCYON_REPLACES_ALLOCATOR 1
#endif
