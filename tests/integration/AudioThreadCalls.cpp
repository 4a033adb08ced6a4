// Counting replacements for the calls a real-time thread must not make. The executable
// exports them (see tests/CMakeLists.txt), so a plug-in it loads binds to them as well;
// each forwards to the C library's own entry point, which allocates and locks nothing more.

#include "AudioThreadCalls.h"

#include "Sanitizers.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#if HALCYON_REPLACES_ALLOCATOR
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
    ssize_t __write (int, const void*, size_t);
    int halcyonRealMutexLock (pthread_mutex_t*);
    int halcyonRealMutexTrylock (pthread_mutex_t*);
}

// The C library keeps these under names of their own only as compatibility versions.
__asm__(".symver halcyonRealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver halcyonRealMutexTrylock, __pthread_mutex_trylock@GLIBC_2.2.5");

// The build hides symbols by default; these must be seen by the loaded plug-ins.
#define exported __attribute__ ((visibility ("default")))

#endif

namespace
{
// Initial-exec thread-locals of the executable: reading one neither allocates nor locks.
thread_local halcyon::test::AudioThreadCalls* counting = nullptr;
} // namespace

namespace halcyon::test
{
bool canCountAudioThreadCalls() noexcept
{
    return HALCYON_REPLACES_ALLOCATOR != 0;
}

CountAudioThreadCalls::CountAudioThreadCalls (AudioThreadCalls& into)
    : total (into)
    , previous (counting)
{
    counting = &total;
}

CountAudioThreadCalls::~CountAudioThreadCalls()
{
    counting = previous;
}
} // namespace halcyon::test

#if HALCYON_REPLACES_ALLOCATOR
extern "C"
{
    exported void* malloc (size_t size)
    {
        if (counting != nullptr)
            ++counting->heap;
        return __libc_malloc (size);
    }

    exported void* calloc (size_t count, size_t size)
    {
        if (counting != nullptr)
            ++counting->heap;
        return __libc_calloc (count, size);
    }

    exported void* realloc (void* old, size_t size)
    {
        if (counting != nullptr)
            ++counting->heap;
        return __libc_realloc (old, size);
    }

    exported void free (void* pointer)
    {
        if (counting != nullptr && pointer != nullptr)
            ++counting->heap;
        __libc_free (pointer);
    }

    exported void* memalign (size_t alignment, size_t size)
    {
        if (counting != nullptr)
            ++counting->heap;
        return __libc_memalign (alignment, size);
    }

    exported void* aligned_alloc (size_t alignment, size_t size)
    {
        return memalign (alignment, size);
    }

    exported int posix_memalign (void** result, size_t alignment, size_t size)
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        *result = memalign (alignment, size);
        return *result != nullptr || size == 0 ? 0 : ENOMEM;
    }

    exported int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        if (counting != nullptr)
            ++counting->locks;
        return halcyonRealMutexLock (mutex);
    }

    exported int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        if (counting != nullptr)
            ++counting->locks;
        return halcyonRealMutexTrylock (mutex);
    }

    exported ssize_t write (int fd, const void* data, size_t size)
    {
        if (counting != nullptr)
            ++counting->writes;
        return __write (fd, data, size);
    }
}
#endif
