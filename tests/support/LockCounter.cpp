#include "tests/support/LockCounter.h"

#include <atomic>

#include <dlfcn.h>
#include <pthread.h>

namespace
{
std::atomic<long> locks{0};
} // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
namespace tarvik::test
{
bool LockCount::Available()
{
  return false;
}
} // namespace tarvik::test
#else
namespace tarvik::test
{
bool LockCount::Available()
{
  return true;
}
} // namespace tarvik::test

namespace
{
using LockFunction = int (*)(pthread_mutex_t*);
std::atomic<LockFunction> libraryLock{nullptr};

// The C library's own function. The dynamic linker's lookup takes only its internal locks, never this
// function, so it may run from inside it.
LockFunction LibraryLock()
{
  LockFunction found = libraryLock.load(std::memory_order_acquire);
  if (!found)
  {
    found = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    libraryLock.store(found, std::memory_order_release);
  }
  return found;
}
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
  locks.fetch_add(1, std::memory_order_relaxed);
  return LibraryLock()(mutex);
}
#endif

namespace tarvik::test
{
LockCount::LockCount() : locksAtStart(locks.load()) {}

long LockCount::Locks() const
{
  return locks.load() - locksAtStart;
}
} // namespace tarvik::test
