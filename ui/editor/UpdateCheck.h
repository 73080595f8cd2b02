#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// The check for a newer version: one GET of a small JSON file on the update server, on a worker
// thread of its own that ends by itself, with the result delivered once on the message thread.
// Nothing here logs or throws, and the message thread never waits for the network: no call that
// can block on a name lookup, a connection or a transfer runs there, and nothing there joins the
// worker.
namespace orvane::update
{
// The application's own version: the build's project version, the one the application reports.
extern const char appVersion[];

// The result of one check. status: 0 up to date, 1 newer version available, 2 server
// unreachable, 3 unexpected reply; a check starts from 2.
struct Info
{
    int status = 2;
    juce::String version, url, notes;
};

// A key that orders dotted versions of up to four numeric parts ("v" and "V" are ignored, each
// part counts at most 9999), or -1 when the text is not a version.
juce::int64 versionKey (const juce::String& text);

// One GET of one address, as the worker sees it. The worker makes every call but cancel, on its own
// thread; cancel comes from another thread (never the message thread) while connect or read may be
// blocked, makes them return, and may itself block until the network library lets go.
class Exchange
{
public:
    virtual ~Exchange() = default;
    virtual bool connect() = 0;
    virtual int getStatusCode() = 0;
    virtual juce::String getResponseHeader (const juce::String& name) = 0;
    virtual int read (void* buffer, int bytes) = 0;
    // Once read has returned nothing: true when the reply ended as its protocol says it ends (no
    // error in the transfer, and all of a length that the reply announced received). A reply cut
    // off by a dropped connection or by the network library's own time limits is not whole.
    virtual bool endedWhole() = 0;
    virtual void cancel() = 0;
};

// How a check may fetch and what it may open. The product's policy allows HTTPS only.
struct Policy
{
    bool allowPlainHttpToLoopback = false; // tests only: http://127.0.0.1
    int deadlineMs = 10000;                // from the start of the check to its result
    int maxReplyBytes = 64 * 1024;         // a longer reply is status 3
    int maxNesting = 32;                   // deeper JSON is refused before parsing: status 3
    int maxRedirects = 3;                  // followed by hand, each checked
    // Opens an address: receives {"xdg-open", url}; never a shell command line.
    std::function<bool (const juce::StringArray&)> launch;
    // Opens one address with a connection time-out, on the worker's thread (the framework's URL
    // stream when empty, following no redirect itself).
    std::function<std::unique_ptr<Exchange> (const juce::String& address, int timeoutMs)> openExchange;
    // Runs a function on a new thread that ends by itself, or returns false when none can start
    // (startDetachedThread when empty).
    std::function<bool (std::function<void()>)> startThread;
};

// Runs `job` on a new detached thread of normal priority and returns true, or returns false when no
// thread can start. Nothing but the job's own copies is touched after the start, so the job may end,
// and the thread with it, before this returns.
bool startDetachedThread (std::function<void()> job);

// The product's endpoint ("https://" + the build's update host + "/orvane/version.json") and
// policy (HTTPS only, a 10 s deadline, the browser opened through xdg-open).
juce::String productEndpoint();
Policy productPolicy();

// True when `address` may be fetched under `policy`: https with a host, or, when the policy
// allows it, http to 127.0.0.1.
bool isFetchable (const juce::String& address, const Policy& policy);

// True when `url` may be handed to the browser: https with a host, at most 2048 characters, no
// white space, quote or control character.
bool isOpenableUrl (const juce::String& url);

// Turns a whole reply into a result (steps after the transfer): empty gives 2; too long, too
// deeply nested, not an object or a version that is not one gives 3; otherwise 0 or 1 against
// appVersion, with a url that is not openable emptied.
Info parseReply (const juce::MemoryBlock& reply, const Policy& policy);

// True when the framework's JSON reader reads `text` up to the end of its top-level object or array
// without an error and with at most `maxNesting` arrays and objects open at once. The text is walked
// with the reader's own steps (both quote kinds, its escapes, numbers and literals, the text after
// the top-level value ignored) but without recursion, so that a reply too deep for the reader's
// stack is refused before the reader sees it. Also refused: an integer part of more than 18 digits,
// an exponent of more than 4 digits and a minus sign not followed by a digit, which the reader would
// overflow or read past the text. No number is handed to the reader's own number functions here.
bool isShallowJson (const juce::String& text, int maxNesting);

// Resolves a redirect target against the address it came from.
juce::String resolveLocation (const juce::String& base, const juce::String& location);

// One check at a time. Its worker runs on a thread of its own that ends by itself, sharing with the
// checker only the record of its transfer; the message thread never waits for it. At the deadline the
// check is given up and reports status 2 at once; destroying the checker gives it up and drops its
// result. A check given up has its transfer cancelled from a thread of its own, and its worker ends
// whenever the network library lets go of it. Message thread only, except the worker itself.
class Checker : private juce::Timer
{
public:
    Checker (juce::String endpoint, Policy policy);
    ~Checker() override;

    // Starts a check and returns true, or returns false and does nothing while one runs.
    // `callback` is called once on the message thread with the result (status 2 at once when
    // the worker cannot start). timeoutMs is the connection time-out.
    bool checkAsync (std::function<void (Info)> callback, int timeoutMs);

    bool isChecking() const noexcept { return current != nullptr; }
    const Policy& getPolicy() const noexcept { return policy; }

private:
    struct Transfer;

    void timerCallback() override;
    bool startThread (std::function<void()> job) const;
    void giveUp();
    void deliver (Transfer& transfer, Info info);
    void finish (Info info);

    // On the worker's thread: the transfer and its result, posted to the message thread.
    static Info fetch (Transfer& transfer, const juce::String& endpoint, const Policy& settings, int timeoutMs,
                       double deadline);
    static void post (std::shared_ptr<Transfer> transfer, Info info);

    const juce::String endpoint;
    const Policy policy;
    std::function<void (Info)> pendingCallback;
    std::shared_ptr<Transfer> current;
    double deadlineAt = 0.0; // the current check's deadline, on the high-resolution millisecond counter

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checker)
};
} // namespace orvane::update
