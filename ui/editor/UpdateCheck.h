#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// The check for a newer version: one GET of a small JSON file on the update server, on a worker
// thread that its owner (the update panel) holds, with the result delivered once on the message
// thread. Nothing here logs, throws or blocks the message thread on the network.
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
    // Starts the worker; replaceable so that a failed start can be tested.
    std::function<bool (juce::Thread&)> startWorker;
};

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

// The nesting depth of brackets and braces outside strings, counted without parsing.
int jsonNestingDepth (const juce::String& text);

// Resolves a redirect target against the address it came from.
juce::String resolveLocation (const juce::String& base, const juce::String& location);

// One check at a time on a worker the checker owns. Destroying the checker cancels the transfer
// and joins the worker (about a second while data flows, up to the connection time-out while a
// connection is being made); a result not yet delivered is then dropped. Message thread only,
// except the worker itself.
class Checker : private juce::Timer
{
public:
    Checker (juce::String endpoint, Policy policy);
    ~Checker() override;

    // Starts a check and returns true, or returns false and does nothing while one runs.
    // `callback` is called once on the message thread with the result (status 2 at once when
    // the worker cannot start). timeoutMs is the connection time-out.
    bool checkAsync (std::function<void (Info)> callback, int timeoutMs);

    bool isChecking() const noexcept { return busy.load(); }
    const Policy& getPolicy() const noexcept { return policy; }

private:
    class Worker;

    void timerCallback() override;
    void cancelTransfer();
    void deliver (Info info);

    const juce::String endpoint;
    const Policy policy;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true); // message thread only
    std::function<void (Info)> pendingCallback;
    std::atomic<bool> busy{false};
    juce::uint32 deadline = 0;
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Checker)
};
} // namespace orvane::update
