/*
 * Gives one fixed HTTP answer from a background thread, so that tests can count requests and play
 * a slow or silent peer. The constructor binds a loopback port and starts the thread, which takes
 * connections one after another until the destructor stops it. The stop flag and the counter are
 * atomic because both threads use them; the answer's settings are in place before the thread
 * starts and are just read after that.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace halcyon::test
{
/** A one-connection-at-a-time HTTP server on 127.0.0.1 for the update check,
    answering every request the same way. It stops by itself when destroyed. */
class LocalHttpServer
{
public:
    enum class Behaviour
    {
        answer, // status line and body at once
        stall, // accepts and never answers
        trickle, // one byte of a valid answer per second
    };

    LocalHttpServer (Behaviour b, int status = 200, std::string responseBody = {})
        : behaviour (b)
        , statusCode (status)
        , body (std::move (responseBody))
    {
        listener = socket (AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so that servers do not collide; getsockname
        // then reads back which one it was.
        address.sin_port = 0;
        bind (listener, (sockaddr*) &address, sizeof (address));
        socklen_t length = sizeof (address);
        getsockname (listener, (sockaddr*) &address, &length);
        port = ntohs (address.sin_port);
        listen (listener, 8);
        worker = std::thread ([this]
                              { serve(); });
    }

    ~LocalHttpServer()
    {
        // The flag goes first, so that the stall and trickle loops end; shutdown then wakes a
        // thread blocked in accept, and join comes last because the thread uses the members.
        stopping = true;
        shutdown (listener, SHUT_RDWR);
        close (listener);
        worker.join();
    }

    juce::String url() const { return "http://127.0.0.1:" + juce::String (port) + "/version.json"; }

    /** How many connections the server has accepted so far. */
    int connectionCount() const noexcept { return connections.load(); }

    /** An address on which nothing listens: a refused connection. */
    static juce::String refusedUrl()
    {
        LocalHttpServer closed (Behaviour::answer);
        return closed.url(); // the port is free again once `closed` is gone
    }

private:
    void serve()
    {
        while (! stopping)
        {
            const auto connection = accept (listener, nullptr, nullptr);
            if (connection < 0)
                return;
            ++connections;

            char request[2048];
            // The request is read but not parsed, so any path gets the same answer. Closing a
            // socket with unread input could reset the connection and lose the answer.
            [[maybe_unused]] const auto received = recv (connection, request, sizeof (request), 0);

            const auto reason = statusCode == 200 ? "OK" : "Not Found";
            const auto answer = "HTTP/1.1 " + std::to_string (statusCode) + " " + reason + "\r\nContent-Type: application/json\r\nContent-Length: "
                                + std::to_string (body.size()) + "\r\nConnection: close\r\n\r\n" + body;

            if (behaviour == Behaviour::answer)
                sendAll (connection, answer.data(), answer.size());
            else if (behaviour == Behaviour::stall)
                while (! stopping)
                    waitASecond();
            else
                for (size_t i = 0; i < answer.size() && ! stopping; ++i)
                {
                    sendAll (connection, answer.data() + i, 1);
                    waitASecond();
                }

            close (connection);
        }
    }

    void waitASecond()
    {
        // Twenty naps of 50 ms make the second; the flag is looked at between them, so a stop
        // takes effect after about one nap.
        for (int waited = 0; waited < 20 && ! stopping; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    static void sendAll (int connection, const char* data, size_t size)
    {
        while (size > 0)
        {
            // MSG_NOSIGNAL turns a client that has hung up into an error return instead of a
            // SIGPIPE that would end the test process. A send may take just part of the data,
            // hence the loop.
            const auto sent = send (connection, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            data += sent;
            size -= (size_t) sent;
        }
    }

    Behaviour behaviour;
    int statusCode;
    std::string body;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 };
    std::thread worker;
};
} // namespace halcyon::test
