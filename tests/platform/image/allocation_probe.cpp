// Watches every malloc and free of the process. Under AddressSanitizer through its
// allocation hooks; otherwise by standing in front of glibc's allocator, which the
// libraries' calls reach too since an executable's symbols come first.
#include "allocation_probe.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>

namespace kestrum::allocation_probe {

namespace {
// Allocations come from any thread and can happen before ordinary static constructors run, hence
// atomics with constant initial values.
std::atomic<size_t> g_largest{0};
// Signed, because a block taken before counting began can still be freed later and push the total
// below zero; the readers clamp that to 0.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

// Lifts field to value unless it is already as high. A failed exchange reloads seen, so the loop
// ends once this value is stored or another thread has stored one at least as large.
void raise_to(std::atomic<long long>& field, long long value) {
  long long seen = field.load(std::memory_order_relaxed);
  while (value > seen && !field.compare_exchange_weak(seen, value)) {
  }
}
}  // namespace

void allocated(size_t size) {
  size_t seen = g_largest.load(std::memory_order_relaxed);
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
  // fetch_add returns the total before the addition, so size is added once more: 100 bytes live
  // plus 40 new ones offer a peak of 140.
  raise_to(g_peak, g_live.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size));
}

void freed(size_t size) {
  g_live.fetch_sub(static_cast<long long>(size));
}

void reset() {
  g_largest = 0;
}

size_t largest() {
  return g_largest.load();
}

// Starts from what is live now, not from zero, so peak_bytes() includes memory that was already
// held.
void reset_peak() {
  g_peak = g_live.load();
}

size_t peak_bytes() {
  return static_cast<size_t>(std::max(0LL, g_peak.load()));
}

size_t live_bytes() {
  return static_cast<size_t>(std::max(0LL, g_live.load()));
}

}  // namespace kestrum::allocation_probe

using kestrum::allocation_probe::allocated;
using kestrum::allocation_probe::freed;

#if defined(__SANITIZE_ADDRESS__)
#define KESTRUM_PROBE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUM_PROBE_ASAN 1
#endif
#endif

#if defined(KESTRUM_PROBE_ASAN)
// Declared here: GCC's runtime has these but ships no header for them.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*on_malloc)(const volatile void*, size_t),
                                              void (*on_free)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* ptr);
}

namespace {
void on_malloc(const volatile void* /*ptr*/, size_t size) {
  allocated(size);
}
void on_free(const volatile void* ptr) {
  freed(__sanitizer_get_allocated_size(ptr));
}
// Exists for the side effect of its initialiser, which installs the hooks during static
// initialisation.
[[maybe_unused]] const int g_installed =
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}  // namespace

#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);

namespace {
// Counts the usable size, which may exceed the requested one, because free() can only ask for that
// figure and both sides must match.
void* noted(void* ptr) {
  if (ptr) allocated(malloc_usable_size(ptr));
  return ptr;
}
}  // namespace

void* malloc(size_t size) {
  return noted(__libc_malloc(size));
}
void* calloc(size_t count, size_t size) {
  return noted(__libc_calloc(count, size));
}
void* realloc(void* ptr, size_t size) {
  // Must be read first: after the call the old block may no longer exist.
  const size_t before = ptr ? malloc_usable_size(ptr) : 0;
  void* moved = __libc_realloc(ptr, size);
  // Null for a non-zero size means failure, and the old block stays allocated and counted. With
  // size 0 glibc frees the block and returns null, so it is counted off.
  if (moved || size == 0) freed(before);
  return noted(moved);
}
void* memalign(size_t alignment, size_t size) {
  return noted(__libc_memalign(alignment, size));
}
void* aligned_alloc(size_t alignment, size_t size) {
  return noted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = __libc_memalign(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = noted(p);
  return 0;
}
void free(void* ptr) {
  if (ptr) freed(malloc_usable_size(ptr));
  __libc_free(ptr);
}
}
#endif
