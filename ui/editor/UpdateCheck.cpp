#include "ui/editor/UpdateCheck.h"

namespace orvane::update
{
const char appVersion[] = ORVANE_VERSION_STRING;

namespace
{
constexpr int maxOpenableUrlLength = 2048;
constexpr int deadlinePollMs = 100;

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

int jsonNestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max (deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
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
    if (jsonNestingDepth (text) > policy.maxNesting)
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
// The thread of one check. It touches only its own copies and the stream it opens; the owner
// may cancel that stream from the message thread.
class Checker::Worker : public juce::Thread
{
public:
    Worker (juce::String endpointIn, const Policy& policyIn, int timeoutMsIn, juce::uint32 deadlineIn,
            std::function<void (Info)> postIn)
        : juce::Thread ("ORVANE update check"), endpoint (std::move (endpointIn)), policy (policyIn),
          timeoutMs (timeoutMsIn), deadline (deadlineIn), post (std::move (postIn))
    {
    }

    void run() override { post (fetch()); }

    void cancel()
    {
        const juce::ScopedLock lock (streamLock);
        cancelled = true;
        if (activeStream != nullptr)
            activeStream->cancel();
    }

private:
    bool stopped() const
    {
        return cancelled.load() || threadShouldExit() || juce::Time::getMillisecondCounter() >= deadline;
    }

    Info fetch()
    {
        auto address = endpoint;

        for (int hop = 0;; ++hop)
        {
            if (!isFetchable (address, policy) || stopped())
                return {};

            juce::WebInputStream stream (juce::URL (address), false);
            stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);

            {
                const juce::ScopedLock lock (streamLock);
                if (cancelled)
                    return {};
                activeStream = &stream;
            }
            const auto release = juce::ScopeGuard{[this]
                                                  {
                                                      const juce::ScopedLock lock (streamLock);
                                                      activeStream = nullptr;
                                                  }};

            if (!stream.connect (nullptr) || stopped())
                return {};

            const int statusCode = stream.getStatusCode();
            if (isRedirect (statusCode))
            {
                // (The framework on Linux loses the first header line of a reply: a Location sent
                // first reads as missing, and the check ends unreachable.)
                const auto location = stream.getResponseHeaders()["Location"].trim();
                if (hop >= policy.maxRedirects || location.isEmpty())
                    return {};
                address = resolveLocation (address, location);
                continue;
            }
            if (statusCode != 200)
                return {};

            juce::MemoryBlock reply;
            char buffer[4096];
            while (reply.getSize() <= (size_t)policy.maxReplyBytes)
            {
                if (stopped())
                    return {};
                const int n = stream.read (buffer, (int)sizeof (buffer));
                if (n <= 0)
                    break;
                reply.append (buffer, (size_t)n);
            }
            if (stopped())
                return {};

            return parseReply (reply, policy);
        }
    }

    const juce::String endpoint;
    const Policy policy;
    const int timeoutMs;
    const juce::uint32 deadline;
    const std::function<void (Info)> post;

    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;
    std::atomic<bool> cancelled{false};
};

//==============================================================================
Checker::Checker (juce::String endpointIn, Policy policyIn)
    : endpoint (std::move (endpointIn)), policy (std::move (policyIn))
{
}

Checker::~Checker()
{
    *alive = false; // a result still queued for the message thread is dropped
    stopTimer();
    if (worker != nullptr)
    {
        worker->cancel();
        worker->stopThread (-1);
    }
}

bool Checker::checkAsync (std::function<void (Info)> callback, int timeoutMs)
{
    if (busy.load())
        return false;

    if (worker != nullptr)
        worker->stopThread (-1); // it has posted its result and is ending
    worker.reset();

    busy = true;
    pendingCallback = std::move (callback);
    deadline = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax (0, policy.deadlineMs);

    auto post = [weakAlive = std::weak_ptr<bool> (alive), self = this] (Info info)
    {
        juce::MessageManager::callAsync (
            [weakAlive, self, info]
            {
                const auto stillAlive = weakAlive.lock();
                if (stillAlive != nullptr && *stillAlive)
                    self->deliver (info);
            });
    };

    worker = std::make_unique<Worker> (endpoint, policy, timeoutMs, deadline, post);
    const bool started = policy.startWorker ? policy.startWorker (*worker) : worker->startThread();
    if (!started)
    {
        worker.reset();
        post (Info{});
        return true;
    }

    startTimer (deadlinePollMs);
    return true;
}

void Checker::timerCallback()
{
    if (worker != nullptr && juce::Time::getMillisecondCounter() >= deadline)
    {
        worker->cancel(); // ends a stream that is still opening, or a read that blocks
        stopTimer();
    }
}

void Checker::deliver (Info info)
{
    stopTimer();
    busy = false;
    auto callback = std::move (pendingCallback);
    pendingCallback = nullptr;
    if (callback)
        callback (std::move (info));
}
} // namespace orvane::update
