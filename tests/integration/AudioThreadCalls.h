#pragma once

#include <cstdint>

namespace halcyon::test
{
/** False in the sanitizer builds, which own malloc: nothing is counted there. */
bool canCountAudioThreadCalls() noexcept;

/** What the calling thread did while a `CountAudioThreadCalls` was in scope on it: the test
    binary replaces malloc and its family, pthread_mutex_lock and write with counting
    versions, and a plug-in loaded into it calls those. */
struct AudioThreadCalls
{
    std::int64_t heap = 0; // malloc, calloc, realloc, free and the aligned allocations
    std::int64_t locks = 0; // pthread_mutex_lock and pthread_mutex_trylock
    std::int64_t writes = 0; // write

    AudioThreadCalls& operator+= (const AudioThreadCalls& other)
    {
        heap += other.heap;
        locks += other.locks;
        writes += other.writes;
        return *this;
    }
};

/** Counts the calls the current thread makes while it lives; nests by adding up. */
class CountAudioThreadCalls
{
public:
    explicit CountAudioThreadCalls (AudioThreadCalls& into);
    ~CountAudioThreadCalls();

    CountAudioThreadCalls (const CountAudioThreadCalls&) = delete;
    CountAudioThreadCalls& operator= (const CountAudioThreadCalls&) = delete;

private:
    AudioThreadCalls& total;
    AudioThreadCalls* previous;
};
} // namespace halcyon::test
