#include "platform/HeapPolicy.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The main thread's heap and one for all the others: measured over a
// lesson with shares, the clients used no more CPU than with a heap per
// thread.
constexpr int kHeaps = 2;

} // namespace

void HeapPolicy::ShareHeapsAmongThreads()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, kHeaps);
#endif
}

void HeapPolicy::ReturnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
