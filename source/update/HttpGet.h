#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace halcyon
{
/** Limits of one small HTTP(S) GET. */
struct HttpLimits
{
    int connectTimeoutMs = 5000;
    int totalTimeoutMs = 10000; // the whole request, reading included
    size_t maxBytes = 4096; // a larger response fails
};

/** What a GET brought: the body, or the reason it failed. */
struct HttpResponse
{
    bool ok = false;
    juce::MemoryBlock body;
    juce::String error;
};

/** Fetches an http or https address, following at most three redirects to
    http or https only. Blocks the calling thread; a `cancelled` flag set from
    another thread ends the request within about 50 ms. A status of 400 or
    more fails. */
HttpResponse httpGet (const juce::String& address, const HttpLimits& limits, const std::atomic<bool>& cancelled);
} // namespace halcyon
