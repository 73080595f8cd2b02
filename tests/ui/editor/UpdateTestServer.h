#pragma once

#include "support/PendingMessages.h"
#include "ui/editor/UpdateCheck.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>

// A small HTTP server of the test's own on 127.0.0.1 (port 0: the system picks a free one), on a
// thread: each connection gets one reply chosen by the request's path. Nothing leaves the machine
// and no name is resolved. Its loop is bounded in connections and time, and so is every reply.
namespace update_testing
{
struct Reply
{
    enum class Kind
    {
        respond,        // status line, headers and body at once
        silent,         // accepts and says nothing
        trickleHeaders, // a status line, then header lines at 200 bytes a second
        trickleBody,    // headers, then body bytes at 200 bytes a second
        respondAndWait, // as respond, then keeps the connection open and says nothing more
        dripBody        // headers at once, then the body one byte a second
    };

    Kind kind = Kind::respond;
    int status = 200;
    juce::String extraHeaders; // lines ending in "\r\n"
    juce::String body;
    int announcedLength = -1; // the Content-Length sent; the body's own length when negative

    static Reply json (const juce::String& text) { return withStatus (200, text); }
    static Reply withStatus (int status, const juce::String& body = {}) { return {Kind::respond, status, {}, body}; }
    static Reply behaving (Kind kind) { return {kind, 200, {}, {}}; }
    static Reply redirectTo (const juce::String& target)
    {
        return {Kind::respond, 302, "Location: " + target + "\r\n", {}};
    }
    // `body` sent as a reply announcing `length` bytes, in the manner of `kind`.
    static Reply announcing (int length, const juce::String& body, Kind kind = Kind::respond)
    {
        return {kind, 200, {}, body, length};
    }
};

class LoopbackServer : private juce::Thread
{
public:
    using Handler = std::function<Reply (const juce::String& path)>;

    static constexpr int maxConnections = 16;
    static constexpr int maxLifetimeMs = 120000;
    static constexpr int maxReplyMs = 6000;

    explicit LoopbackServer (Handler handlerIn) : juce::Thread ("loopback server"), handler (std::move (handlerIn))
    {
        // libcurl would hand even a loopback request to a proxy named in the environment.
        setenv ("no_proxy", "*", 1);
        setenv ("NO_PROXY", "*", 1);
        listening = listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }

    bool isListening() const { return listening; }
    int port() const { return listener.getBoundPort(); }
    juce::String url (const juce::String& path) const
    {
        return "http://127.0.0.1:" + juce::String (port()) + path;
    }

    juce::StringArray paths() const
    {
        const juce::ScopedLock lock (pathLock);
        return requested;
    }
    int requestCount() const { return paths().size(); }

private:
    void run() override
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)maxLifetimeMs;
        for (int served = 0; listening && served < maxConnections && !threadShouldExit()
                             && juce::Time::getMillisecondCounter() < end;)
        {
            if (listener.waitUntilReady (true, 50) != 1)
                continue;
            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
            if (connection == nullptr)
                continue;
            ++served;
            serve (*connection);
        }
    }

    juce::String readRequestPath (juce::StreamingSocket& socket)
    {
        juce::MemoryBlock request;
        const auto end = juce::Time::getMillisecondCounter() + 2000;
        char buffer[1024];
        while (!threadShouldExit() && juce::Time::getMillisecondCounter() < end && request.getSize() < 16384)
        {
            if (socket.waitUntilReady (true, 50) != 1)
                continue;
            const int n = socket.read (buffer, (int)sizeof (buffer), false);
            if (n <= 0)
                break;
            request.append (buffer, (size_t)n);
            if (request.toString().contains ("\r\n\r\n"))
                break;
        }
        return request.toString().upToFirstOccurrenceOf ("\r\n", false, false).fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
    }

    bool send (juce::StreamingSocket& socket, const juce::String& text)
    {
        const auto* data = text.toRawUTF8();
        const int size = (int)text.getNumBytesAsUTF8();
        return socket.write (data, size) == size;
    }

    // Sends `piece` five times a second (40 bytes: 200 bytes a second) until the reply's time is up.
    void trickle (juce::StreamingSocket& socket, const juce::String& piece)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)maxReplyMs;
        while (!threadShouldExit() && juce::Time::getMillisecondCounter() < end && send (socket, piece))
            wait (200);
    }

    void serve (juce::StreamingSocket& socket)
    {
        const auto path = readRequestPath (socket);
        {
            const juce::ScopedLock lock (pathLock);
            requested.add (path);
        }
        const auto reply = handler (path);

        // The framework's reader on Linux drops the first header line, so a plain one comes first.
        const auto statusLine = "HTTP/1.1 " + juce::String (reply.status) + " X\r\nServer: loopback\r\n";
        const auto headers = statusLine + reply.extraHeaders + "Content-Length: " +
                             juce::String (reply.announcedLength >= 0 ? reply.announcedLength
                                                                      : (int)reply.body.getNumBytesAsUTF8()) +
                             "\r\nConnection: close\r\n\r\n";
        const auto holdOpen = [this]
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)maxReplyMs;
            while (!threadShouldExit() && juce::Time::getMillisecondCounter() < end)
                wait (20);
        };
        switch (reply.kind)
        {
            case Reply::Kind::respond:
                send (socket, headers + reply.body);
                break;
            case Reply::Kind::respondAndWait:
                if (send (socket, headers + reply.body))
                    holdOpen();
                break;
            case Reply::Kind::dripBody:
            {
                const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)maxReplyMs;
                bool sent = send (socket, headers);
                for (int i = 0; sent && i < reply.body.length() && !threadShouldExit() &&
                                juce::Time::getMillisecondCounter() < end;
                     ++i)
                    sent = send (socket, reply.body.substring (i, i + 1)) && !wait (1000);
                break;
            }
            case Reply::Kind::silent:
                holdOpen();
                break;
            case Reply::Kind::trickleHeaders:
                if (send (socket, statusLine))
                    trickle (socket, "X-Pad: " + juce::String::repeatedString ("a", 31) + "\r\n");
                break;
            case Reply::Kind::trickleBody:
                if (send (socket, statusLine + "Connection: close\r\n\r\n{\"notes\": \""))
                    trickle (socket, juce::String::repeatedString ("b", 40));
                break;
        }
        socket.close();
    }

    Handler handler;
    juce::StreamingSocket listener;
    bool listening = false;
    juce::CriticalSection pathLock;
    juce::StringArray requested;
};

// A policy for tests: plain HTTP to 127.0.0.1 only and a launcher that records what it is given. The
// deadline lies far beyond any machine's delay for a local reply, so that a test that expects a reply
// gets it however busy the machine is; only the tests of the deadline itself set a short one, against
// servers that never finish.
struct RecordedLaunches
{
    juce::Array<juce::StringArray> calls;
};

constexpr int replyDeadlineMs = 60000;
constexpr int replyWaitMs = replyDeadlineMs + 10000; // how long a test waits for a check's result

inline orvane::update::Policy loopbackPolicy (RecordedLaunches* launches = nullptr,
                                              int deadlineMs = replyDeadlineMs)
{
    orvane::update::Policy policy;
    policy.allowPlainHttpToLoopback = true;
    policy.deadlineMs = deadlineMs;
    policy.launch = [launches] (const juce::StringArray& args)
    {
        if (launches != nullptr)
            launches->calls.add (args);
        return true;
    };
    return policy;
}

constexpr int testConnectionTimeoutMs = 1000;
constexpr const char* versionPath = "/orvane/version.json";

// Runs one check and delivers messages until its result arrives.
inline std::optional<orvane::update::Info> runCheck (orvane::update::Checker& checker)
{
    std::optional<orvane::update::Info> result;
    if (!checker.checkAsync ([&result] (orvane::update::Info info) { result = info; }, testConnectionTimeoutMs))
        return std::nullopt;
    test_support::dispatchUntil ([&result] { return result.has_value(); }, replyWaitMs);
    return result;
}
// Stands for a name server that never answers: each exchange's connect blocks until the test
// releases it (or `connectMs` pass) and its cancel blocks the same way for up to `cancelMs`, as the
// network library's cleanup waits for a pending lookup. Threads that a check starts through it are
// counted, so that a test can let them end before it returns.
class StalledNetwork
{
public:
    StalledNetwork (int connectMs, int cancelMs) : state (std::make_shared<State>())
    {
        state->connectMs = connectMs;
        state->cancelMs = cancelMs;
    }
    ~StalledNetwork() { EXPECT_TRUE (endStalls()); }

    orvane::update::Policy apply (orvane::update::Policy policy) const
    {
        policy.openExchange = [s = state] (const juce::String&, int) -> std::unique_ptr<orvane::update::Exchange>
        {
            ++s->opened;
            return std::make_unique<Exchange> (s);
        };
        policy.startThread = [s = state] (std::function<void()> job)
        {
            ++s->threads;
            const bool started = orvane::update::startDetachedThread (
                [s, job = std::move (job)]
                {
                    job();
                    --s->threads;
                });
            if (!started)
                --s->threads;
            return started;
        };
        return policy;
    }

    int opened() const { return state->opened.load(); }
    int cancels() const { return state->cancels.load(); }

    // Ends every stall and waits until the threads of the checks have ended.
    bool endStalls()
    {
        state->released.signal();
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (state->threads.load() > 0 && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (5);
        return state->threads.load() == 0;
    }

private:
    struct State
    {
        juce::WaitableEvent released{true};
        std::atomic<int> opened{0}, cancels{0}, threads{0};
        int connectMs = 0, cancelMs = 0;
    };

    struct Exchange : orvane::update::Exchange
    {
        explicit Exchange (std::shared_ptr<State> s) : state (std::move (s)) {}
        bool connect() override
        {
            state->released.wait (state->connectMs);
            return false;
        }
        int getStatusCode() override { return 0; }
        juce::String getResponseHeader (const juce::String&) override { return {}; }
        int read (void*, int) override { return 0; }
        bool endedWhole() override { return false; }
        void cancel() override
        {
            ++state->cancels;
            state->released.wait (state->cancelMs);
        }
        std::shared_ptr<State> state;
    };

    std::shared_ptr<State> state;
};

// The longest time that one step on the message thread held it, in milliseconds.
// The longest one step of the message thread may take in the stall tests. A step that waited on the
// stalled lookup would last that stall, seconds; a paint under the sanitizers, with every core busy,
// has taken a fifth of a second.
constexpr double stallBoundMs = 1000.0;

struct StallMeter
{
    double longestMs = 0;

    template <typename Step> void time (Step&& step)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        step();
        longestMs = std::max (longestMs, juce::Time::getMillisecondCounterHiRes() - start);
    }

    // Delivers messages, each one timed, until `done` holds or `timeoutMs` pass.
    template <typename Predicate> bool dispatchUntil (Predicate&& done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
        while (!done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            bool dispatched = false;
            time ([&dispatched] { dispatched = juce::dispatchNextMessageOnSystemQueue (true); });
            if (!dispatched)
                juce::Thread::sleep (2);
        }
        return true;
    }
};
} // namespace update_testing
