// An allocator to preload into the release program: it counts every allocation call (malloc,
// calloc, realloc, the aligned forms; operator new ends in malloc) from the moment it is loaded
// and fails the one numbered KESTRO_FAIL_ALLOCATION as an exhausted heap does. The number of
// calls so far is kept, as one 64-bit value at offset 0, in the file named by
// KESTRO_ALLOCATION_COUNT. Both variables and LD_PRELOAD are taken out of the environment, so
// that the programs Kestro starts run with the ordinary allocator.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

std::int64_t failAt = 0;
std::int64_t calls = 0;
int countFile = -1;

// Removes one variable from the environment without allocating.
void Remove(const char* name) {
  const std::size_t length = std::strlen(name);
  char** out = environ;
  for (char** in = environ; *in != nullptr; ++in) {
    if (std::strncmp(*in, name, length) == 0 && (*in)[length] == '=') continue;
    *out++ = *in;
  }
  *out = nullptr;
}

__attribute__((constructor)) void StartCounting() {
  if (const char* value = std::getenv("KESTRO_FAIL_ALLOCATION")) failAt = std::strtoll(value, nullptr, 10);
  if (const char* path = std::getenv("KESTRO_ALLOCATION_COUNT")) {
    countFile = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
  Remove("KESTRO_FAIL_ALLOCATION");
  Remove("KESTRO_ALLOCATION_COUNT");
  Remove("LD_PRELOAD");
}

// True for the call that is to fail.
bool CountCall() {
  const std::int64_t number = __atomic_add_fetch(&calls, 1, __ATOMIC_SEQ_CST);
  if (countFile >= 0) {
    const int saved = errno;
    ssize_t ignored = pwrite(countFile, &number, sizeof number, 0);
    (void)ignored;
    errno = saved;
  }
  if (number != failAt) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return CountCall() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) {
  return CountCall() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
  return CountCall() ? nullptr : __libc_realloc(pointer, size);
}

void* reallocarray(void* pointer, std::size_t count, std::size_t size) {
  std::size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(pointer, total);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return CountCall() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* pointer = memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *result = pointer;
  return 0;
}

void* valloc(std::size_t size) { return memalign(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)), size); }

}  // extern "C"
