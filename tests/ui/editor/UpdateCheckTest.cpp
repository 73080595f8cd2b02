#include "ui/editor/UpdateTestServer.h"

#include <gtest/gtest.h>

// The check on its own: the version key, the reading of a reply, and the transfer against a
// loopback server (statuses, redirects, stalls), with the worker's lifetime.

namespace update_testing
{
using orvane::update::Checker;
using orvane::update::Info;
using orvane::update::versionKey;

TEST (UpdateVersionKey, OrdersDottedNumbersAndRefusesEverythingElse)
{
    EXPECT_EQ (juce::String (orvane::update::appVersion), "0.9.0");
#ifdef JucePlugin_VersionString
    EXPECT_EQ (juce::String (orvane::update::appVersion), JucePlugin_VersionString);
#endif

    EXPECT_EQ (versionKey ("0.9.0"), 900000000);
    EXPECT_EQ (versionKey ("1.2.3"), 1000200030000);
    EXPECT_EQ (versionKey ("v1.0"), versionKey ("1"));
    EXPECT_EQ (versionKey ("V1"), versionKey ("1"));
    EXPECT_EQ (versionKey (" 0.9 "), versionKey ("0.9.0"));
    EXPECT_GT (versionKey ("0.10.0"), versionKey ("0.9.0"));
    EXPECT_EQ (versionKey ("1.99999"), versionKey ("1.9999"));
    EXPECT_EQ (versionKey ("1." + juce::String::repeatedString ("9", 40)), versionKey ("1.9999"));
    EXPECT_EQ (versionKey ("4294967296"), versionKey ("9999")); // no wrap-around

    for (const auto* text : {"1.0.0-beta", "1..0", "1.2.3.4.5", "", " ", "v", "1.", "-1", "1.+2"})
        EXPECT_EQ (versionKey (text), -1) << text;
}

TEST (UpdateReply, IsReadIntoStatusVersionUrlAndNotes)
{
    struct Case
    {
        juce::String reply;
        int status;
        juce::String version, url, notes;
    };
    const auto deep = juce::String::repeatedString ("[", 10000) + juce::String::repeatedString ("]", 10000);
    const juce::String notesStart = "{\"version\": \"1.0\", \"notes\": \"";
    const auto tooLong =
        notesStart + juce::String::repeatedString ("n", 64 * 1024 + 1 - notesStart.length() - 2) + "\"}";
    ASSERT_EQ (tooLong.getNumBytesAsUTF8(), (size_t)(64 * 1024 + 1));
    const auto notQuiteTooLong = tooLong.replaceFirstOccurrenceOf ("nn", "n");
    const auto longNotes = notQuiteTooLong.fromFirstOccurrenceOf (": \"n", false, false).dropLastCharacters (2);
    const auto longUrl = "https://a.example/" + juce::String::repeatedString ("a", 2048 - 18); // 2048 long

    const Case cases[] = {
        {R"({"version": "0.9.0", "url": "https://a.example/d", "notes": "n"})", 0, "0.9.0", "https://a.example/d", "n"},
        {R"({"version": " 0.9 "})", 0, "0.9", "", ""},
        {R"({"version": "1.0", "url": " https://a.example/d ", "notes": " Faster. "})", 1, "1.0", "https://a.example/d", "Faster."},
        {R"({"version": "0.10.0", "url": "https://a.example/d"})", 1, "0.10.0", "https://a.example/d", ""},
        {R"({"version": "1.0", "url": "http://a.example/d"})", 1, "1.0", "", ""},
        {R"({"version": "1.0"})", 1, "1.0", "", ""},
        {R"({"version": "1.0", "url": "HTTPS://A.example/d"})", 1, "1.0", "HTTPS://A.example/d", ""},
        {R"({"version": "1.0", "url": "https://a.example/d e"})", 1, "1.0", "", ""},
        {R"({"version": "1.0", "url": "https://a.example/\"$(x)\""})", 1, "1.0", "", ""},
        {R"({"version": "1.0", "url": "https://a.example/\u0007"})", 1, "1.0", "", ""},
        {R"({"version": "1.0", "url": "https://"})", 1, "1.0", "", ""},
        {R"({"version": "1.0", "url": ")" + longUrl + "a\"}", 1, "1.0", "", ""},
        {R"({"version": "1.0", "url": ")" + longUrl + "\"}", 1, "1.0", longUrl, ""},
        {R"({"version": 2, "notes": 7})", 1, "2", "", "7"},
        {R"(["1.0"])", 3, "", "", ""},
        {"version 1.0", 3, "", "", ""},
        {"", 2, "", "", ""},
        {tooLong, 3, "", "", ""},
        {notQuiteTooLong, 1, "1.0", "", "n" + longNotes},
        {deep, 3, "", "", ""},
        {R"({"url": "https://a.example/d"})", 3, "", "https://a.example/d", ""},
        {R"({"version": "1.0-beta", "notes": "x"})", 3, "1.0-beta", "", "x"},
    };

    const auto policy = loopbackPolicy();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply.substring (0, 80));
        juce::MemoryBlock bytes (c.reply.toRawUTF8(), c.reply.getNumBytesAsUTF8());
        const auto info = orvane::update::parseReply (bytes, policy);
        EXPECT_EQ (info.status, c.status);
        EXPECT_EQ (info.version, c.version);
        EXPECT_EQ (info.url, c.url);
        EXPECT_EQ (info.notes, c.notes);
    }
}

// Replies made to get past a nesting guard that does not read strings as the framework's reader
// does, each a little under the size cap: whatever their bytes, they end in a status.
namespace hostile
{
juce::String opening (int n) { return juce::String::repeatedString ("[", n); }
juce::String closing (int n) { return juce::String::repeatedString ("]", n); }

// A version reply whose "deep" value nests arrays and objects in turn, `levels` deep below the
// top-level object.
juce::String mixedNesting (int levels)
{
    juce::String head, tail;
    for (int i = 0; i < levels; ++i)
    {
        head << (i % 2 == 0 ? "[" : "{\"k\": ");
        tail = (i % 2 == 0 ? "]" : "}") + tail;
    }
    return "{\"version\": \"1.0\", \"deep\": " + head + "1" + tail + "}";
}

juce::String arrayNesting (int levels)
{
    return "{\"version\": \"1.0\", \"deep\": " + opening (levels) + closing (levels) + "}";
}

// Single-quoted strings that hide the opening of a double-quoted one, or a run of closings, from a
// guard that knows only double quotes; the brackets after them are structure to the reader.
const juce::String singleQuotedDoubleQuote = "['\"', " + opening (60000);
const juce::String singleQuotedClosings = "['" + closing (30000) + "', " + opening (30000);

// Exponents whose digits overflow the int that the reader gathers them in (the last wraps to 1e10).
const char* const overflowingExponents[] = {R"({"version":"99.0.0","x":1e99999999999})",
                                            R"({"version":"99.0.0","x":1.5e-4294967306})",
                                            R"({"version":"99.0.0","x":1e4294967306})"};
} // namespace hostile

TEST (UpdateReply, HostileRepliesEndInAStatusAndTooDeepIsUnexpected)
{
    using namespace hostile;
    struct Case
    {
        const char* name;
        juce::String reply;
        int status;
        juce::String notes;
    };
    const Case cases[] = {
        {"a double quote in a single-quoted string", singleQuotedDoubleQuote, 3, {}},
        {"the same inside the object",
         R"({"version": "1.0", "notes": '"', "x": )" + opening (60000), 3, {}},
        {"closings in a single-quoted string", singleQuotedClosings, 3, {}},
        {"an escaped single quote", R"(['\'"', )" + opening (60000), 3, {}},
        {"an escaped double quote in single quotes", R"(['\"', )" + opening (60000), 3, {}},
        {"an escaped double quote in double quotes", R"(["\"'", )" + opening (60000), 3, {}},
        {"brackets outside strings", opening (60000), 3, {}},
        {"objects", juce::String::repeatedString (R"({"a":)", 12000), 3, {}},
        {"closings before openings", closing (30000) + opening (30000), 3, {}},
        {"a closing brace first", R"(}{"version": "1.0"})", 3, {}},
        {"an unterminated single-quoted string", R"({"version": "1.0", "notes": 'abc)", 3, {}},
        {"an unterminated double-quoted string", R"({"version": "1.0", "notes": "abc)", 3, {}},
        {"a backslash at the end", R"({"version": "1.0", "notes": "abc\)", 3, {}},
        {"a short unicode escape", R"({"version": "1.0", "notes": "\u12)", 3, {}},
        {"a NUL escape", R"({"version": "1.0", "notes": "a\u0000b"})", 3, {}},
        {"an unterminated object", R"({"version": "1.0")", 3, {}},
        {"an unterminated array", "[", 3, {}},
        {"arrays at the limit", arrayNesting (31), 1, {}},
        {"arrays one over the limit", arrayNesting (32), 3, {}},
        {"arrays and objects at the limit", mixedNesting (31), 1, {}},
        {"arrays and objects one over the limit", mixedNesting (32), 3, {}},
        {"brackets in strings count for nothing",
         R"({"version": "1.0", "notes": ')" + opening (100) + R"(', "n": ")" + closing (100) + "\"}", 1, opening (100)},
        {"single-quoted values", R"({"version": '1.0', "notes": 'it\'s "new"'})", 1, "it's \"new\""},
        {"escaped brackets", R"({"version": "1.0", "notes": "\u005b\u005D"})", 1, "[]"},
        {"text after the object, which the reader never reads", R"({"version": "1.0"} )" + opening (60000), 1, {}},
        {"trailing commas", R"({"version": "1.0", "x": [1, {"y": 2,},],})", 1, {}},
        {"numbers and literals", R"({"version": "1.0", "a": [-1.5e3, - 2, 0.25, 123456789012345678, true, false, null]})", 1, {}},
        {"an integer too long for the reader", R"({"version": "1.0", "a": 1234567890123456789})", 3, {}},
        {"an exponent of eleven digits", overflowingExponents[0], 3, {}},
        {"a negative exponent of ten digits after a fraction", overflowingExponents[1], 3, {}},
        {"an exponent of ten digits", overflowingExponents[2], 3, {}},
        {"an exponent of five digits", R"({"version": "1.0", "a": 2E+00001})", 3, {}},
        {"exponents of four digits and none", R"({"version": "1.0", "a": [1e9999, 1.5E-0400, 7e+12, 25.]})", 1, {}},
        {"an exponent sign without digits", R"({"version": "1.0", "a": 1e+})", 3, {}},
        {"a minus at the end", R"({"version": "1.0", "a": -)", 3, {}},
        {"a minus before a bracket", R"({"version": "1.0", "a": -[)" + opening (60000), 3, {}},
        {"a broken literal", R"({"version": "1.0", "a": tru})", 3, {}},
        {"a property name in single quotes", R"({'version': "1.0"})", 3, {}},
        {"an empty property name", R"({"": 1, "version": "1.0"})", 3, {}},
    };

    const auto policy = loopbackPolicy();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_LE (c.reply.getNumBytesAsUTF8(), (size_t)policy.maxReplyBytes);
        juce::MemoryBlock bytes (c.reply.toRawUTF8(), c.reply.getNumBytesAsUTF8());
        const auto info = orvane::update::parseReply (bytes, policy);
        EXPECT_EQ (info.status, c.status);
        if (c.status == 1)
        {
            EXPECT_EQ (info.notes, c.notes);
        }
    }
}

// The guard against the framework's reader itself: random documents of both quote kinds, escapes,
// numbers and literals, nested up to six deep, half of them then broken by a piece put in or cut out.
// The guard passes a text exactly when the reader reads it with at most three arrays and objects
// open. (No minus sign before a value and no long run of digits: on those the reader reads past the
// text or overflows, which is why the guard refuses them.)
namespace guard_fuzz
{
const char* const stringPieces[] = {"a", " ", "[", "]", "{", "}", "\\\"", "\\'", "\\\\", "\\u005b", "\\n", ",", ":"};
const char* const breakingPieces[] = {"[", "]", "{", "}", "\"", "'", "\\", ",", ":", "\"k\":", "1", "\\u00", "x", " "};

juce::String text (juce::Random& random, juce::juce_wchar quote)
{
    juce::String s;
    s << quote;
    for (int n = random.nextInt (4); --n >= 0;)
    {
        const juce::String piece = stringPieces[random.nextInt ((int)std::size (stringPieces))];
        s << (piece == "\\\"" && quote == '\'' ? juce::String ("\"") : piece);
    }
    return s << quote;
}

juce::String value (juce::Random& random, int depth)
{
    const int kind = random.nextInt (depth >= 6 ? 5 : 9);
    switch (kind)
    {
        case 0:
        {
            // (With exponents the reader leaves unread: "1e" and "4E+" end before their 'e'.)
            const juce::StringArray numbers{"1", "25", "2.5e1", "0.", "7E2", "1e", "1.5E-3", "2e+07", "3.e2", "4E+"};
            return numbers[random.nextInt (numbers.size())];
        }
        case 1: return juce::StringArray ({"true", "false", "null"})[random.nextInt (3)];
        case 2: return text (random, '"');
        case 3: return text (random, '\'');
        case 4:
        case 5:
        case 6:
        {
            juce::String s = "[";
            for (int n = random.nextInt (4); --n >= 0;)
                s << value (random, depth + 1) << (n > 0 || random.nextInt (4) == 0 ? ", " : "");
            return s << "]";
        }
        default:
        {
            juce::String s = "{";
            // Names differ within an object: the reader keeps only the last value of a name, and
            // the depth read back from its result must be the depth it read.
            for (int n = random.nextInt (4); --n >= 0;)
                s << text (random, '"').dropLastCharacters (1) << n << "\": " << value (random, depth + 1)
                  << (n > 0 ? "," : "");
            return s << "}";
        }
    }
}

juce::String document (juce::Random& random)
{
    auto s = random.nextBool() ? "[" + value (random, 1) + "]" : "{\"v\": " + value (random, 1) + "}";
    if (random.nextBool())
        for (int n = 1 + random.nextInt (2); --n >= 0;)
        {
            const int at = random.nextInt (s.length() + 1);
            if (random.nextBool())
                s = s.substring (0, at) + breakingPieces[random.nextInt ((int)std::size (breakingPieces))] + s.substring (at);
            else
                s = s.substring (0, at) + s.substring (at + 1 + random.nextInt (3));
        }
    return s;
}

// The reader refuses an empty property name, but its debug build first asserts on it: such texts are
// left out (with every "" that an escape does not open).
bool mayHoldAnEmptyName (const juce::String& text)
{
    for (int i = text.indexOf ("\"\""); i >= 0; i = text.indexOf (i + 1, "\"\""))
        if (i == 0 || text[i - 1] != '\\')
            return true;
    return false;
}

int readerNesting (const juce::var& v)
{
    int deepest = 0;
    if (auto* array = v.getArray())
        for (const auto& element : *array)
            deepest = std::max (deepest, readerNesting (element));
    else if (auto* object = v.getDynamicObject())
        for (const auto& property : object->getProperties())
            deepest = std::max (deepest, readerNesting (property.value));
    else
        return 0;
    return deepest + 1;
}
} // namespace guard_fuzz

TEST (UpdateReply, TheNestingGuardPassesExactlyWhatTheReaderReadsWithinTheLimit)
{
    constexpr int limit = 3;
    juce::Random random (7118);
    int passed = 0, tooDeep = 0, unread = 0;

    for (int i = 0; i < 40000; ++i)
    {
        const auto text = guard_fuzz::document (random);
        if (text.length() - text.removeCharacters ("0123456789").length() > 18 || guard_fuzz::mayHoldAnEmptyName (text))
            continue;

        juce::var parsed;
        const bool readerReads = juce::JSON::parse (text, parsed).wasOk() && (parsed.isArray() || parsed.isObject());
        const bool withinLimit = readerReads && guard_fuzz::readerNesting (parsed) <= limit;
        passed += withinLimit ? 1 : 0;
        tooDeep += readerReads && !withinLimit ? 1 : 0;
        unread += readerReads ? 0 : 1;
        ASSERT_EQ (orvane::update::isShallowJson (text, limit), withinLimit) << text;
    }
    EXPECT_GT (passed, 2000) << tooDeep << " " << unread;
    EXPECT_GT (tooDeep, 2000) << passed << " " << unread;
    EXPECT_GT (unread, 2000) << passed << " " << tooDeep;
}

TEST (UpdateAddresses, OnlyHttpsIsFetchedOrOpenedAndRedirectTargetsResolve)
{
    const auto product = orvane::update::productPolicy();
    const auto loopback = loopbackPolicy();
    EXPECT_TRUE (orvane::update::productEndpoint().startsWith ("https://"));
    EXPECT_TRUE (orvane::update::productEndpoint().endsWith (".invalid/orvane/version.json"));

    EXPECT_TRUE (orvane::update::isFetchable ("https://a.example/x", product));
    EXPECT_FALSE (orvane::update::isFetchable ("http://127.0.0.1:80/x", product));
    EXPECT_TRUE (orvane::update::isFetchable ("http://127.0.0.1:80/x", loopback));
    for (const auto* refused : {"http://example.invalid/x", "http://localhost/x", "http://127.0.0.1.example/x",
                                "http://a@127.0.0.1/x", "ftp://127.0.0.1/x", "file:///etc/passwd", "https:///x",
                                "127.0.0.1/x"})
        EXPECT_FALSE (orvane::update::isFetchable (refused, loopback)) << refused;

    using orvane::update::resolveLocation;
    const juce::String base = "http://127.0.0.1:5/orvane/version.json?q=1";
    EXPECT_EQ (resolveLocation (base, "/moved"), "http://127.0.0.1:5/moved");
    EXPECT_EQ (resolveLocation (base, "other.json"), "http://127.0.0.1:5/orvane/other.json");
    EXPECT_EQ (resolveLocation (base, "//a.example/x"), "http://a.example/x");
    EXPECT_EQ (resolveLocation (base, "https://a.example/x"), "https://a.example/x");
    EXPECT_EQ (resolveLocation (base, "?r=2"), "http://127.0.0.1:5/orvane/version.json?r=2");
}

// Serves `reply` at the version file's path, the newer version below at /moved/version.json, and a
// chain of redirects from /r1 on.
LoopbackServer::Handler versionServer (const Reply& reply, const Reply& moved)
{
    return [reply, moved] (const juce::String& path) -> Reply
    {
        if (path == versionPath)
            return reply;
        if (path == "/moved/version.json")
            return moved;
        if (path.startsWith ("/r"))
            return Reply::redirectTo ("/r" + juce::String (path.substring (2).getIntValue() + 1));
        return Reply::withStatus (404);
    };
}

TEST (UpdateTransport, EveryOutcomeOfTheFetchEndsInItsStatus)
{
    struct Case
    {
        const char* name;
        Reply reply;
        int status;
        int requests;
    };
    const auto good = Reply::json (R"({"version": "1.2", "url": "https://a.example/d", "notes": "New."})");
    const auto tooLong = Reply::json (juce::String::repeatedString (" ", 64 * 1024 + 1) + "{}");
    // A whole object naming a newer version, in a reply that announces more than it holds or comes
    // too slowly to finish: the network library gives such a transfer up, and what came is no reply.
    const juce::String newer = R"({"version": "9.0.0", "url": "https://a.example/d"})";

    const Case cases[] = {
        {"good", good, 1, 1},
        {"404", Reply::withStatus (404, good.body), 2, 1},
        {"500", Reply::withStatus (500, good.body), 2, 1},
        {"empty", Reply::json (""), 2, 1},
        {"long", tooLong, 3, 1},
        {"relative redirect", Reply::redirectTo ("/moved/version.json"), 1, 2},
        {"redirect to http elsewhere", Reply::redirectTo ("http://example.invalid/x"), 2, 1},
        {"four redirects", Reply::redirectTo ("/r1"), 2, 4},
        {"short of its length, then silent", Reply::announcing (1000, newer, Reply::Kind::respondAndWait), 2, 1},
        {"short of its length, then closed", Reply::announcing (1000, newer), 2, 1},
        {"a byte a second", Reply::announcing (newer.length(), newer, Reply::Kind::dripBody), 2, 1},
        {"whole, then kept open", Reply::announcing (newer.length(), newer, Reply::Kind::respondAndWait), 1, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackServer server (versionServer (c.reply, good));
        ASSERT_TRUE (server.isListening());

        Checker checker (server.url (versionPath), loopbackPolicy());
        const auto info = runCheck (checker);

        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->status, c.status);
        EXPECT_EQ (server.requestCount(), c.requests) << server.paths().joinIntoString (" ");
        if (c.status == 1)
        {
            EXPECT_EQ (info->url, "https://a.example/d");
        }
    }
}

// Servers that never finish a reply within the check's deadline (each goes on for seconds): the
// check is given up at the deadline with status 2, whatever has come by then.
TEST (UpdateTransport, TheDeadlineEndsAReplyThatNeverFinishes)
{
    constexpr int deadlineMs = 1000;
    for (const auto kind : {Reply::Kind::silent, Reply::Kind::trickleHeaders, Reply::Kind::trickleBody})
    {
        SCOPED_TRACE ((int)kind);
        LoopbackServer server ([kind] (const juce::String&) { return Reply::behaving (kind); });
        ASSERT_TRUE (server.isListening());

        Checker checker (server.url (versionPath), loopbackPolicy (nullptr, deadlineMs));
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto info = runCheck (checker);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->status, 2);
        EXPECT_GE (elapsed, deadlineMs);
        EXPECT_LT (elapsed, LoopbackServer::maxReplyMs) << "the server's own end, not the deadline";
    }
}

TEST (UpdateTransport, RepliesMadeToOverflowTheReaderEndUnexpected)
{
    using namespace hostile;
    LoopbackServer server (
        [] (const juce::String& path)
        {
            if (path.startsWith ("/exponent"))
                return Reply::json (overflowingExponents[path.getTrailingIntValue()]);
            return Reply::json (path == "/closings" ? singleQuotedClosings : singleQuotedDoubleQuote);
        });
    ASSERT_TRUE (server.isListening());

    for (const auto* path : {"/quote", "/closings", "/exponent0", "/exponent1", "/exponent2"})
    {
        Checker checker (server.url (path), loopbackPolicy());
        const auto info = runCheck (checker);
        ASSERT_TRUE (info.has_value()) << path;
        EXPECT_EQ (info->status, 3) << path;
    }
}

TEST (UpdateTransport, AClosedPortIsUnreachable)
{
    int port = 0;
    {
        juce::StreamingSocket probe;
        ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
        port = probe.getBoundPort();
    }
    setenv ("no_proxy", "*", 1);
    Checker checker ("http://127.0.0.1:" + juce::String (port) + versionPath, loopbackPolicy());
    const auto info = runCheck (checker);
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->status, 2);
}

TEST (UpdateLifetime, DestroyingTheCheckerDuringAStallReturnsSoonAndDropsTheResult)
{
    LoopbackServer server ([] (const juce::String&) { return Reply::behaving (Reply::Kind::silent); });
    auto checker = std::make_unique<Checker> (server.url (versionPath), loopbackPolicy (nullptr, 20000));

    int calls = 0;
    ASSERT_TRUE (checker->checkAsync ([&calls] (Info) { ++calls; }, testConnectionTimeoutMs));
    EXPECT_FALSE (checker->checkAsync ([&calls] (Info) { ++calls; }, testConnectionTimeoutMs)); // one at a time
    EXPECT_TRUE (checker->isChecking());
    ASSERT_TRUE (test_support::dispatchUntil ([&server] { return server.requestCount() == 1; }));
    juce::Thread::sleep (100); // the request is under way

    const auto started = juce::Time::getMillisecondCounter();
    checker.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 100u);

    test_support::dispatchPendingMessages();
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (server.requestCount(), 1);
}

// A name server that never answers, behind the worker's opener: its open blocks for seconds, and so
// does its cancel, as the network library's cleanup waits for the lookup. The deadline still gives
// status 2 on time, destroying the checker during a second stall returns at once and drops that
// check, and no step of the message thread waits on either.
TEST (UpdateLifetime, AStalledLookupNeverHoldsTheMessageThread)
{
    StalledNetwork network (8000, 3000);
    auto checker =
        std::make_unique<Checker> (orvane::update::productEndpoint(), network.apply (loopbackPolicy (nullptr, 1000)));
    StallMeter meter;
    int calls = 0;
    std::optional<Info> result;
    const auto callback = [&calls, &result] (Info info)
    {
        ++calls;
        result = info;
    };

    // (Each wait only expects, so that the stalls are measured to the end whatever fails.)
    const auto pressed = juce::Time::getMillisecondCounterHiRes();
    meter.time ([&] { EXPECT_TRUE (checker->checkAsync (callback, testConnectionTimeoutMs)); });
    EXPECT_TRUE (meter.dispatchUntil ([&result] { return result.has_value(); }, 10000));
    // At the deadline, and before the stalled lookup ends by itself: the deadline ended the check.
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - pressed;
    EXPECT_GE (elapsed, 1000.0);
    EXPECT_LT (elapsed, 8000.0);
    EXPECT_EQ (result.value_or (Info{-1, {}, {}, {}}).status, 2);
    EXPECT_FALSE (checker->isChecking());

    meter.time ([&] { EXPECT_TRUE (checker->checkAsync (callback, testConnectionTimeoutMs)); });
    EXPECT_TRUE (meter.dispatchUntil ([&network] { return network.opened() == 2; }, 2000));
    meter.time ([&checker] { checker.reset(); });
    meter.dispatchUntil ([] { return false; }, 500);

    RecordProperty ("longestMessageThreadStallMs", juce::String (meter.longestMs, 1).toStdString());
    EXPECT_LT (meter.longestMs, stallBoundMs);
    EXPECT_EQ (network.cancels(), 2); // both given-up transfers cancelled, elsewhere
    EXPECT_TRUE (network.endStalls());
    test_support::dispatchPendingMessages();
    EXPECT_EQ (calls, 1);
}

// The framework's timer thread counts a new timer's interval from its own last wake. A check that
// starts just after the message thread was held up, while that thread waited on it to run the
// timers, would have its deadline shortened by the hold-up; the check still takes its whole length.
TEST (UpdateLifetime, TheDeadlineTakesItsWholeLengthWhenTheTimersRunLate)
{
    StalledNetwork network (8000, 3000);
    Checker checker (orvane::update::productEndpoint(), network.apply (loopbackPolicy (nullptr, 1000)));
    struct Ticker final : juce::Timer
    {
        void timerCallback() override {}
    } ticker;
    ticker.startTimer (1);
    test_support::dispatchUntil ([] { return false; }, 20);
    juce::Thread::sleep (250); // the timer thread has a call waiting for the message thread meanwhile

    std::optional<Info> result;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (checker.checkAsync ([&result] (Info info) { result = info; }, testConnectionTimeoutMs));
    ticker.stopTimer();
    EXPECT_TRUE (test_support::dispatchUntil ([&result] { return result.has_value(); }, 10000));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_GE (elapsed, 1000.0);
    EXPECT_LT (elapsed, 8000.0);
    EXPECT_EQ (result.value_or (Info{-1, {}, {}, {}}).status, 2);
    EXPECT_TRUE (network.endStalls());
}

TEST (UpdateLifetime, AWorkerThatCannotStartGivesStatusTwoAtOnce)
{
    auto policy = loopbackPolicy();
    policy.startThread = [] (std::function<void()>) { return false; };
    Checker checker ("http://127.0.0.1:1/x", policy);

    const auto info = runCheck (checker);
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->status, 2);
    EXPECT_FALSE (checker.isChecking());
}
} // namespace update_testing
