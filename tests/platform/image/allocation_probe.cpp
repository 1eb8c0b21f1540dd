// Watches every malloc of the test process. Under AddressSanitizer through its allocation
// hooks; otherwise by standing in front of glibc's malloc, which the libraries' calls reach
// too since an executable's symbols come first.
#include "allocation_probe.h"

#include <atomic>

namespace kestrum::allocation_probe {

namespace {
std::atomic<size_t> g_largest{0};
}

void note(size_t size) {
  size_t seen = g_largest.load(std::memory_order_relaxed);
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
}

void reset() {
  g_largest = 0;
}

size_t largest() {
  return g_largest.load();
}

}  // namespace kestrum::allocation_probe

#if defined(__SANITIZE_ADDRESS__)
// Declared here: GCC's runtime has the hook but ships no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*on_malloc)(const volatile void*,
                                                                           size_t),
                                                         void (*on_free)(const volatile void*));

namespace {
void on_malloc(const volatile void* /*ptr*/, size_t size) {
  kestrum::allocation_probe::note(size);
}
void on_free(const volatile void* /*ptr*/) {}
[[maybe_unused]] const int g_installed =
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}  // namespace

#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);

void* malloc(size_t size) {
  kestrum::allocation_probe::note(size);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  kestrum::allocation_probe::note(count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* ptr, size_t size) {
  kestrum::allocation_probe::note(size);
  return __libc_realloc(ptr, size);
}
}
#endif
