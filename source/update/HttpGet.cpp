#include "update/HttpGet.h"

#include <curl/curl.h>
#include <dlfcn.h>

namespace halcyon
{
namespace
{
    struct Transfer
    {
        juce::MemoryBlock body;
        size_t maxBytes;
        bool tooLarge = false;
    };

    size_t receive (char* data, size_t size, size_t count, void* context)
    {
        auto& transfer = *static_cast<Transfer*> (context);
        const auto bytes = size * count;
        if (transfer.body.getSize() + bytes > transfer.maxBytes)
        {
            transfer.tooLarge = true;
            return 0; // stops the transfer
        }
        transfer.body.append (data, bytes);
        return bytes;
    }

    /** A request given up while the system resolver still waits for an answer leaves the
        resolver's thread behind (see CURLOPT_QUICK_EXIT below); it runs libcurl's code until
        the lookup ends. libcurl is therefore kept loaded for the rest of the process, even
        when the host unloads the plug-in that brought it in. */
    void keepCurlLoaded()
    {
        Dl_info library {};
        if (dladdr (reinterpret_cast<void*> (&curl_easy_init), &library) != 0 && library.dli_fname != nullptr)
            dlopen (library.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }

    /** libcurl is initialised once per process, before any handle is made. */
    bool curlReady()
    {
        static const bool ready = []
        {
            keepCurlLoaded();
            return curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
        }();
        return ready;
    }

    /** A GET of `address` within the limits, writing into `transfer`: http and https only,
        at most three redirects, no signals. */
    void configure (CURL* handle, const juce::String& address, const HttpLimits& limits, Transfer& transfer)
    {
        curl_easy_setopt (handle, CURLOPT_URL, address.toRawUTF8());
        curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt (handle, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, (long) limits.connectTimeoutMs);
        curl_easy_setopt (handle, CURLOPT_TIMEOUT_MS, (long) limits.totalTimeoutMs);
        curl_easy_setopt (handle, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
        // The system resolver cannot be interrupted, and without this libcurl waits for it when
        // a request ends early: a silent DNS server would hold up closing the plug-in (and end
        // the request only after the resolver's own timeouts, past the limit above). With it, a
        // lookup still running is left to finish on its own.
        curl_easy_setopt (handle, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, receive);
        curl_easy_setopt (handle, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt (handle, CURLOPT_USERAGENT, "KX Halcyon 480 Levelkeeper");
    }

    /** Runs the transfer until it ends or is cancelled; its result, and whether it still runs. */
    std::pair<CURLcode, bool> perform (CURLM* multi, CURL* handle, const std::atomic<bool>& cancelled)
    {
        curl_multi_add_handle (multi, handle);
        int running = 1;
        while (running > 0 && ! cancelled.load())
        {
            if (curl_multi_perform (multi, &running) != CURLM_OK)
                break;
            if (running > 0)
                curl_multi_poll (multi, nullptr, 0, 50, nullptr);
        }

        CURLcode result = CURLE_OK;
        int queued = 0;
        while (auto* message = curl_multi_info_read (multi, &queued))
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;
        curl_multi_remove_handle (multi, handle);
        return { result, running > 0 };
    }
} // namespace

HttpResponse httpGet (const juce::String& address, const HttpLimits& limits, const std::atomic<bool>& cancelled)
{
    HttpResponse response;
    if (! curlReady())
    {
        response.error = "the network library could not start";
        return response;
    }

    std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy (curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<CURLM, decltype (&curl_multi_cleanup)> multi (curl_multi_init(), curl_multi_cleanup);
    if (easy == nullptr || multi == nullptr)
    {
        response.error = "the network library could not start";
        return response;
    }

    Transfer transfer { {}, limits.maxBytes };
    configure (easy.get(), address, limits, transfer);
    const auto [result, stillRunning] = perform (multi.get(), easy.get(), cancelled);

    if (cancelled.load())
        response.error = "cancelled";
    else if (transfer.tooLarge)
        response.error = "the response is larger than " + juce::String ((int) limits.maxBytes) + " bytes";
    else if (result != CURLE_OK)
        response.error = curl_easy_strerror (result);
    else if (stillRunning)
        response.error = "the transfer stopped";
    else
    {
        response.ok = true;
        response.body = std::move (transfer.body);
    }
    return response;
}
} // namespace halcyon
