#include "ui/editor/UpdateCheck.h"

#include <cmath>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace orvane::update
{
const char appVersion[] = ORVANE_VERSION_STRING;

namespace
{
constexpr int maxOpenableUrlLength = 2048;

// The parts of an absolute address that the checks need.
struct AddressParts
{
    juce::String scheme, host;
    bool valid = false;
};

bool isUnsafeCharacter (juce::juce_wchar c)
{
    return c <= 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || juce::CharacterFunctions::isWhitespace (c)
           || c == '"' || c == '\'';
}

AddressParts splitAddress (const juce::String& address)
{
    AddressParts parts;
    const int schemeEnd = address.indexOf ("://");
    if (schemeEnd <= 0)
        return parts;

    for (auto p = address.getCharPointer(); !p.isEmpty(); ++p)
        if (isUnsafeCharacter (*p))
            return parts;

    parts.scheme = address.substring (0, schemeEnd).toLowerCase();
    const auto rest = address.substring (schemeEnd + 3);
    const int authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    if (authority.isEmpty() || authority.containsChar ('@'))
        return parts;

    auto host = authority;
    if (!host.startsWithChar ('['))
    {
        const int colon = host.lastIndexOfChar (':');
        if (colon >= 0)
        {
            const auto port = host.substring (colon + 1);
            if (!port.containsOnly ("0123456789"))
                return parts;
            host = host.substring (0, colon);
        }
    }

    parts.host = host;
    parts.valid = host.isNotEmpty();
    return parts;
}

// Opens addresses in the desktop's browser without a shell and reaps each child once it ends,
// polling without blocking: xdg-open may live as long as the browser it started.
class BrowserLauncher : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~BrowserLauncher() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    bool launch (const juce::StringArray& args)
    {
        auto child = std::make_unique<juce::ChildProcess>();
        if (!child->start (args, 0)) // 0: the child's output goes to /dev/null, not to a pipe
            return false;
        children.add (child.release());
        startTimer (1000);
        return true;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (BrowserLauncher)

private:
    void timerCallback() override
    {
        for (int i = children.size(); --i >= 0;)
            if (!children[i]->isRunning()) // waits with WNOHANG: reaps an ended child
                children.remove (i);

        if (children.isEmpty())
            stopTimer();
    }

    juce::OwnedArray<juce::ChildProcess> children;
};

JUCE_IMPLEMENT_SINGLETON (BrowserLauncher)

bool isRedirect (int statusCode)
{
    return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307
           || statusCode == 308;
}
} // namespace

juce::int64 versionKey (const juce::String& text)
{
    const auto cleaned = text.trim().removeCharacters ("vV");
    if (cleaned.isEmpty())
        return -1;

    juce::StringArray parts;
    for (int start = 0;;)
    {
        const int dot = cleaned.indexOfChar (start, '.');
        parts.add (cleaned.substring (start, dot < 0 ? cleaned.length() : dot));
        if (dot < 0)
            break;
        start = dot + 1;
    }

    if (parts.size() > 4)
        return -1;

    juce::int64 key = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto part = i < parts.size() ? parts[i].trim() : juce::String ("0");
        if (part.isEmpty())
            return -1;

        juce::int64 value = 0;
        for (auto p = part.getCharPointer(); !p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (c < '0' || c > '9')
                return -1;
            value = std::min<juce::int64> (9999, value * 10 + (c - '0')); // saturates, never wraps
        }
        key = key * 10000 + value;
    }
    return key;
}

bool startDetachedThread (std::function<void()> job)
{
    // Not the framework's self-deleting thread: its starter still holds a lock inside the thread
    // object while the new thread runs, and a job that ends at once deletes that object under it.
    try
    {
        std::thread (std::move (job)).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

juce::String productEndpoint()
{
    return "https://" + juce::String (ORVANE_UPDATE_HOST) + "/orvane/version.json";
}

Policy productPolicy()
{
    Policy policy;
    policy.launch = [] (const juce::StringArray& args)
    { return BrowserLauncher::getInstance()->launch (args); };
    return policy;
}

bool isFetchable (const juce::String& address, const Policy& policy)
{
    const auto parts = splitAddress (address);
    if (!parts.valid)
        return false;
    if (parts.scheme == "https")
        return true;
    return parts.scheme == "http" && policy.allowPlainHttpToLoopback && parts.host == "127.0.0.1";
}

bool isOpenableUrl (const juce::String& url)
{
    if (url.length() > maxOpenableUrlLength || !url.substring (0, 8).equalsIgnoreCase ("https://"))
        return false;
    const auto parts = splitAddress (url);
    return parts.valid && parts.scheme == "https";
}

bool isShallowJson (const juce::String& text, int maxNesting)
{
    // The reader's steps, in its own terms: readChar, peekChar, matchIf and skipWhitespace on the
    // same kind of pointer, so that every character is taken where the reader takes it.
    auto p = text.getCharPointer();
    const auto readChar = [&p] { return p.getAndAdvance(); };
    const auto matchIf = [&p] (char c)
    {
        if (*p != (juce::juce_wchar)c)
            return false;
        ++p;
        return true;
    };
    const auto matchString = [&matchIf] (const char* rest)
    {
        for (; *rest != 0; ++rest)
            if (!matchIf (*rest))
                return false;
        return true;
    };
    const auto skipWhitespace = [&p] { p = p.findEndOfWhitespace(); };

    // A string after its opening quote; `characters` counts what it holds (an empty property name
    // is refused by the reader).
    const auto readString = [&readChar] (juce::juce_wchar quote, int& characters)
    {
        for (characters = 0;; ++characters)
        {
            auto c = readChar();
            if (c == quote)
                return true;
            if (c == '\\')
            {
                c = readChar();
                if (c == 'u')
                {
                    c = 0;
                    for (int i = 0; i < 4; ++i)
                    {
                        const int digit = juce::CharacterFunctions::getHexDigitValue (readChar());
                        if (digit < 0)
                            return false;
                        c = (juce::juce_wchar)((c << 4) + (juce::juce_wchar)digit);
                    }
                }
            }
            if (c == 0)
                return false;
        }
    };

    // A number from its first digit, taken where the reader takes it: the digits, then, after a '.',
    // 'e' or 'E', the fraction and exponent as its floating-point step reads them (an exponent
    // without digits is left unread), or else an end that it leaves in place. The reader gathers the
    // digits before a fraction into a 64-bit integer and an exponent into an int, which more than 18
    // and more than 4 of them (no reply needs more) could overflow.
    const auto readDigits = [&p]
    {
        int digits = 0;
        for (; p.isDigit(); ++p)
            ++digits;
        return digits;
    };
    const auto readNumber = [&p, &readDigits, &matchIf]
    {
        if (!p.isDigit() || readDigits() > 18)
            return false;

        const auto c = *p;
        if (c != '.' && c != 'e' && c != 'E')
            return juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0;

        if (matchIf ('.'))
            readDigits();
        if (*p == 'e' || *p == 'E')
        {
            const auto exponentStart = p;
            ++p;
            if (*p == '-' || *p == '+')
                ++p;
            const int exponentDigits = readDigits();
            if (exponentDigits > 4)
                return false;
            if (exponentDigits == 0)
                p = exponentStart;
        }
        return true;
    };

    // The open arrays and objects, innermost last, with what the reader expects next.
    enum class Next
    {
        value,          // parseAny
        memberOrEnd,    // an object's loop: a property name or '}'
        elementOrEnd,   // an array's loop: a value or ']'
        separatorOrEnd  // after a value: ',' or the container's end; done at the top level
    };
    std::vector<bool> openIsObject;
    const auto open = [&openIsObject, maxNesting] (bool isObject)
    {
        if ((int)openIsObject.size() >= maxNesting)
            return false;
        openIsObject.push_back (isObject);
        return true;
    };

    skipWhitespace();
    Next next;
    if (matchIf ('{'))
        next = Next::memberOrEnd;
    else if (matchIf ('['))
        next = Next::elementOrEnd;
    else
        return false; // not an object or array, or nothing at all: never an object
    if (!open (next == Next::memberOrEnd))
        return false;

    for (;;)
    {
        switch (next)
        {
            case Next::value:
            {
                skipWhitespace();
                const auto start = p;
                const auto c = readChar();
                next = Next::separatorOrEnd;
                if (c == '{' || c == '[')
                {
                    if (!open (c == '{'))
                        return false;
                    next = c == '{' ? Next::memberOrEnd : Next::elementOrEnd;
                }
                else if (c == '"' || c == '\'')
                {
                    int characters = 0;
                    if (!readString (c, characters))
                        return false;
                }
                else if (c == '-')
                {
                    skipWhitespace();
                    if (!readNumber())
                        return false;
                }
                else if (c >= '0' && c <= '9')
                {
                    p = start;
                    if (!readNumber())
                        return false;
                }
                else if (!((c == 't' && matchString ("rue")) || (c == 'f' && matchString ("alse"))
                           || (c == 'n' && matchString ("ull"))))
                    return false;
                break;
            }

            case Next::memberOrEnd:
            {
                skipWhitespace();
                const auto c = readChar();
                if (c == '}')
                {
                    openIsObject.pop_back();
                    next = Next::separatorOrEnd;
                    break;
                }
                int characters = 0;
                if (c != '"' || !readString ('"', characters) || characters == 0)
                    return false;
                skipWhitespace();
                if (readChar() != ':')
                    return false;
                next = Next::value;
                break;
            }

            case Next::elementOrEnd:
                skipWhitespace();
                if (matchIf (']'))
                {
                    openIsObject.pop_back();
                    next = Next::separatorOrEnd;
                }
                else if (p.isEmpty())
                    return false;
                else
                    next = Next::value;
                break;

            case Next::separatorOrEnd:
            {
                if (openIsObject.empty())
                    return true; // the reader stops after the top-level value
                const bool inObject = openIsObject.back();
                skipWhitespace();
                if (matchIf (','))
                    next = inObject ? Next::memberOrEnd : Next::elementOrEnd;
                else if (matchIf (inObject ? '}' : ']'))
                    openIsObject.pop_back();
                else
                    return false;
                break;
            }
        }
    }
}

Info parseReply (const juce::MemoryBlock& reply, const Policy& policy)
{
    Info info;
    if (reply.isEmpty())
        return info;

    info.status = 3;
    if ((juce::int64)reply.getSize() > (juce::int64)policy.maxReplyBytes)
        return info;

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (reply.getData()), (int)reply.getSize());
    if (!isShallowJson (text, policy.maxNesting))
        return info;

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed())
        return info;

    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return info;

    info.version = object->getProperty ("version").toString().trim();
    info.url = object->getProperty ("url").toString().trim();
    info.notes = object->getProperty ("notes").toString().trim();

    const auto key = versionKey (info.version);
    if (key < 0)
        return info;

    if (!isOpenableUrl (info.url))
        info.url = {};
    info.status = key > versionKey (appVersion) ? 1 : 0;
    return info;
}

juce::String resolveLocation (const juce::String& base, const juce::String& location)
{
    const int colon = location.indexOfChar (':');
    const int firstSlash = location.indexOfChar ('/');
    if (colon > 0 && (firstSlash < 0 || colon < firstSlash)
        && location.substring (0, colon).containsOnly (
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-"))
        return location; // absolute, any scheme: checked before it is fetched

    const int schemeEnd = base.indexOf ("://");
    if (location.startsWith ("//"))
        return base.substring (0, schemeEnd + 1) + location;

    const int pathStart = base.indexOfAnyOf ("/?#", schemeEnd + 3);
    const auto origin = pathStart < 0 ? base : base.substring (0, pathStart);
    if (location.startsWithChar ('/'))
        return origin + location;

    const int queryStart = base.indexOfAnyOf ("?#", schemeEnd + 3);
    const auto withoutQuery = queryStart < 0 ? base : base.substring (0, queryStart);
    if (location.startsWithChar ('?') || location.isEmpty())
        return withoutQuery + location;

    const int lastSlash = withoutQuery.lastIndexOfChar ('/');
    if (lastSlash < schemeEnd + 3)
        return origin + "/" + location;
    return withoutQuery.substring (0, lastSlash + 1) + location;
}

//==============================================================================
namespace
{
// The framework's URL stream as an exchange: a GET with the parameters in the address and the given
// connection time-out, following no redirect itself (the worker checks and follows them).
class StreamExchange final : public Exchange
{
public:
    StreamExchange (const juce::String& address, int timeoutMs) : stream (juce::URL (address), false)
    {
        stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);
    }

    bool connect() override { return stream.connect (nullptr); }
    int getStatusCode() override { return stream.getStatusCode(); }
    juce::String getResponseHeader (const juce::String& name) override { return stream.getResponseHeaders()[name]; }
    int read (void* buffer, int bytes) override { return stream.read (buffer, bytes); }
    void cancel() override { stream.cancel(); }

    // The framework's stream keeps the network library's verdict on the ended transfer (a dropped
    // connection, a length short of the announced one, the low-speed limit) as its error; the
    // announced length is checked as well.
    bool endedWhole() override
    {
        if (stream.isError() || !stream.isExhausted())
            return false;
        const auto announced = stream.getTotalLength();
        return announced < 0 || stream.getPosition() == announced;
    }

private:
    juce::WebInputStream stream;
};

// Results cross to the message thread only while its queue lives. The framework deletes the objects
// registered for deletion at shutdown before it deletes its message manager, so the keeper below
// closes the gate first: a worker that the network library lets go later posts nothing. The gate's
// state is never destroyed, since such a worker may return while the process's static objects are.
struct GateState
{
    std::mutex mutex;
    bool open = false;
};

GateState& gateState()
{
    static auto* const state = new GateState();
    return *state;
}

class DeliveryGate : public juce::DeletedAtShutdown
{
public:
    DeliveryGate() { setOpen (true); }
    ~DeliveryGate() override
    {
        setOpen (false);
        clearSingletonInstance();
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DeliveryGate)

private:
    static void setOpen (bool open)
    {
        const std::lock_guard<std::mutex> lock (gateState().mutex);
        gateState().open = open;
    }
};

JUCE_IMPLEMENT_SINGLETON (DeliveryGate)
} // namespace

// What one check's worker shares with its checker and with the thread that cancels it. Both threads
// hold it as long as they run, so it outlives the checker when they do.
struct Checker::Transfer
{
    // Gives the transfer up: cancels the exchange in use, waiting for the network library as long as
    // that takes. Never on the message thread.
    void cancel()
    {
        cancelled = true;
        const juce::ScopedLock lock (exchangeLock);
        if (exchange != nullptr)
            exchange->cancel();
    }

    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false}; // the worker has posted its result
    juce::CriticalSection exchangeLock; // guards `exchange`, between the worker and the canceller
    Exchange* exchange = nullptr;
    Checker* owner = nullptr; // message thread only: the checker that awaits this result
};

// The worker's steps, on its own thread: it touches only its copies and the transfer.
Info Checker::fetch (Transfer& transfer, const juce::String& endpoint, const Policy& settings, int timeoutMs,
                     double deadline)
{
    const auto stopped = [&transfer, deadline]
    { return transfer.cancelled.load() || juce::Time::getMillisecondCounterHiRes() >= deadline; };

    auto address = endpoint;
    for (int hop = 0;; ++hop)
    {
        if (!isFetchable (address, settings) || stopped())
            return {};

        auto exchange = settings.openExchange ? settings.openExchange (address, timeoutMs)
                                              : std::make_unique<StreamExchange> (address, timeoutMs);
        if (exchange == nullptr)
            return {};
        {
            const juce::ScopedLock lock (transfer.exchangeLock);
            if (transfer.cancelled)
                return {};
            transfer.exchange = exchange.get();
        }
        const auto release = juce::ScopeGuard{[&transfer]
                                              {
                                                  const juce::ScopedLock lock (transfer.exchangeLock);
                                                  transfer.exchange = nullptr;
                                              }};

        if (!exchange->connect() || stopped())
            return {};

        const int statusCode = exchange->getStatusCode();
        if (isRedirect (statusCode))
        {
            // (The framework on Linux loses the first header line of a reply: a Location sent
            // first reads as missing, and the check ends unreachable.)
            const auto location = exchange->getResponseHeader ("Location").trim();
            if (hop >= settings.maxRedirects || location.isEmpty())
                return {};
            address = resolveLocation (address, location);
            continue;
        }
        if (statusCode != 200)
            return {};

        // The whole reply, or more than a reply may hold (which reads as unexpected without waiting
        // for the rest). A reply cut off before its end delivered nothing: the server is unreachable.
        juce::MemoryBlock reply;
        char buffer[4096];
        bool ended = false;
        while (!ended && reply.getSize() <= (size_t)settings.maxReplyBytes)
        {
            if (stopped())
                return {};
            const int n = exchange->read (buffer, (int)sizeof (buffer));
            ended = n <= 0;
            if (!ended)
                reply.append (buffer, (size_t)n);
        }
        if (stopped() || (ended && !exchange->endedWhole()))
            return {};

        return parseReply (reply, settings);
    }
}

void Checker::post (std::shared_ptr<Transfer> transfer, Info info)
{
    transfer->finished = true;
    auto& gate = gateState();
    const std::lock_guard<std::mutex> lock (gate.mutex);
    if (gate.open)
        juce::MessageManager::callAsync (
            [transfer = std::move (transfer), info = std::move (info)]
            {
                if (auto* owner = transfer->owner)
                    owner->deliver (*transfer, info);
            });
}

//==============================================================================
Checker::Checker (juce::String endpointIn, Policy policyIn)
    : endpoint (std::move (endpointIn)), policy (std::move (policyIn))
{
}

Checker::~Checker()
{
    stopTimer();
    if (current != nullptr)
        giveUp(); // its result, if it ever comes, finds no owner
}

bool Checker::checkAsync (std::function<void (Info)> callback, int timeoutMs)
{
    if (current != nullptr)
        return false;

    DeliveryGate::getInstance();
    auto transfer = std::make_shared<Transfer>();
    transfer->owner = this;
    current = transfer;
    pendingCallback = std::move (callback);

    // The worker's own copies: the address, the limits and the opener, nothing of the checker's.
    auto settings = policy;
    settings.launch = nullptr;
    settings.startThread = nullptr;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, policy.deadlineMs);
    deadlineAt = deadline;

    const bool started = startThread ([transfer, address = endpoint, settings, timeoutMs, deadline]
                                      { post (transfer, fetch (*transfer, address, settings, timeoutMs, deadline)); });
    if (!started)
    {
        post (transfer, Info{}); // status 2, delivered from the message queue like any result
        return true;
    }

    startTimer (juce::jmax (1, policy.deadlineMs));
    return true;
}

bool Checker::startThread (std::function<void()> job) const
{
    if (policy.startThread)
        return policy.startThread (std::move (job));
    return startDetachedThread (std::move (job));
}

void Checker::giveUp()
{
    auto transfer = std::move (current);
    transfer->owner = nullptr;
    // Cancelling may wait for the network library (a name lookup that never ends, say), so it runs
    // on a thread of its own; when none can start, the worker ends when the library gives up.
    if (!transfer->finished.load())
        startThread ([transfer] { transfer->cancel(); });
}

void Checker::timerCallback()
{
    stopTimer();
    if (current == nullptr)
        return;
    // The framework's timer thread may call a new timer by as much as a third of a second early (it
    // counts the interval from its own last wake, which can come before the timer started): until
    // the deadline itself, the timer is only set again for what remains.
    if (const auto remainingMs = deadlineAt - juce::Time::getMillisecondCounterHiRes(); remainingMs > 0.0)
    {
        startTimer (juce::jmax (1, (int)std::ceil (remainingMs)));
        return;
    }
    giveUp();
    finish (Info{}); // status 2: no answer by the deadline
}

void Checker::deliver (Transfer& transfer, Info info)
{
    jassert (&transfer == current.get());
    transfer.owner = nullptr;
    current.reset();
    stopTimer();
    finish (std::move (info));
}

void Checker::finish (Info info)
{
    auto callback = std::move (pendingCallback);
    pendingCallback = nullptr;
    if (callback)
        callback (std::move (info)); // last: the callback may destroy the checker
}
} // namespace orvane::update
