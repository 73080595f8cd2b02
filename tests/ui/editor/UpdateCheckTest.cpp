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

TEST (UpdateTransport, EveryOutcomeOfTheFetchEndsInItsStatusWithinTheDeadline)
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

    const Case cases[] = {
        {"good", good, 1, 1},
        {"404", Reply::withStatus (404, good.body), 2, 1},
        {"500", Reply::withStatus (500, good.body), 2, 1},
        {"empty", Reply::json (""), 2, 1},
        {"long", tooLong, 3, 1},
        {"relative redirect", Reply::redirectTo ("/moved/version.json"), 1, 2},
        {"redirect to http elsewhere", Reply::redirectTo ("http://example.invalid/x"), 2, 1},
        {"four redirects", Reply::redirectTo ("/r1"), 2, 4},
        {"silent", Reply::behaving (Reply::Kind::silent), 2, 1},
        {"trickled headers", Reply::behaving (Reply::Kind::trickleHeaders), 2, 1},
        {"trickled body", Reply::behaving (Reply::Kind::trickleBody), 2, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackServer server (
            [&c, &good] (const juce::String& path) -> Reply
            {
                if (path == versionPath)
                    return c.reply;
                if (path == "/moved/version.json")
                    return good;
                if (path.startsWith ("/r"))
                    return Reply::redirectTo ("/r" + juce::String (path.substring (2).getIntValue() + 1));
                return Reply::withStatus (404);
            });
        ASSERT_TRUE (server.isListening());

        Checker checker (server.url (versionPath), loopbackPolicy());
        const auto started = juce::Time::getMillisecondCounter();
        const auto info = runCheck (checker);
        const auto elapsed = (int)(juce::Time::getMillisecondCounter() - started);

        ASSERT_TRUE (info.has_value());
        EXPECT_EQ (info->status, c.status);
        EXPECT_EQ (server.requestCount(), c.requests) << server.paths().joinIntoString (" ");
        EXPECT_LT (elapsed, checker.getPolicy().deadlineMs + 1000);
        if (c.status == 1)
        {
            EXPECT_EQ (info->url, "https://a.example/d");
        }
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
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);

    test_support::dispatchPendingMessages();
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (server.requestCount(), 1);
}

TEST (UpdateLifetime, AWorkerThatCannotStartGivesStatusTwoAtOnce)
{
    auto policy = loopbackPolicy();
    policy.startWorker = [] (juce::Thread&) { return false; };
    Checker checker ("http://127.0.0.1:1/x", policy);

    const auto info = runCheck (checker);
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->status, 2);
    EXPECT_FALSE (checker.isChecking());
}
} // namespace update_testing
