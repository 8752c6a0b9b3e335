/*
 * Checks DHTTPStream, its download cache and the service addresses against a local
 * StandInWebServer. The caching mode decides the path of a request: the default keeps a copy on
 * disk and serves it again, Direct goes to the server, and Discard leaves no cached file. The
 * limits passed to a stream bound both its time and its size. User icons are fetched through paths
 * that depend on the service settings, so those are written before the paths are installed.
 */
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "network/ServiceAddresses.h"
#include "network/ServiceSettings.h"
#include "network/http/DHTTPStream.h"
#include "network/http/DownloadCache.h"
#include "support/network/StandInServer.h"
#include "support/network/StandInWebServer.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

using Caching = DHTTPStream::Caching;

// Takes an rvalue so that a temporary stream can be passed. The buffer is sized by the stated
// length and then cut to what Read delivered, so a short read shows as a shorter text.
std::string ReadAll(DStream&& stream)
{
    std::string bytes(stream.GetLength(), '\0');
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

TEST(Web, TheCacheServesAnAddressUntilItIsEvicted)
{
    StandInWebServer server;
    const std::string address = server.Address("/My Song/song.plist");
    server.Serve("/My Song/song.plist", "old");
    EXPECT_EQ(ReadAll(DHTTPStream(address, kPictureLimits)), "old");

    // The server's content changes under the same address. The cached copy goes on being served,
    // and a direct read sees the new text without refreshing that copy; only Evict removes it.
    server.Serve("/My Song/song.plist", "new");
    EXPECT_EQ(ReadAll(DHTTPStream(address, kPictureLimits)), "old");
    EXPECT_EQ(ReadAll(DHTTPStream(address, kPictureLimits, Caching::Direct)), "new");
    DHTTPStream::Evict(address);
    EXPECT_EQ(ReadAll(DHTTPStream(address, kPictureLimits, Caching::Discard)), "new");
    EXPECT_FALSE(DPath::Exists(DownloadCachePath(address)));
}

TEST(Web, ADirectStreamSeeksBothWaysAndMeasuresAnUnstatedLength)
{
    StandInWebServer server;
    // Without a Content-Length the end is known only when the connection closes. The body has
    // 100,000 dashes and 4 more bytes, so four before the end is position 100,000, where the t of
    // tail stands.
    server.ServeRaw("/track", "HTTP/1.0 200 OK\r\n\r\n" + std::string(100'000, '-') + "tail");
    DHTTPStream stream(server.Address("/track"), kRecordingLimits, Caching::Direct);
    EXPECT_EQ(stream.Seek(-4, SeekOrigin::End), 100'000);
    char byte = 0;
    EXPECT_TRUE(stream.Read(&byte, 1) == 1 && byte == 't');
    EXPECT_EQ(stream.Rewind(), 0);
    EXPECT_TRUE(stream.Read(&byte, 1) == 1 && byte == '-');
}

TEST(Web, WhatCannotBeFetchedWholeFailsAndIsNotCached)
{
    StandInWebServer server;
    // Promises 100 bytes but sends 5, so what arrived must not be kept as the whole.
    server.ServeRaw("/cut", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort");
    // The redirect leads from HTTP to a local file, which has to fail just as the file address
    // given directly below does.
    server.ServeRaw("/local", "HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n");
    for (const std::string& address : {server.Address("/cut"), server.Address("/local"), server.Address("/missing"),
                                       std::string("file:///etc/passwd"), std::string()}) {
        EXPECT_TRUE(DHTTPStream(address, kPictureLimits).Failed()) << address;
        EXPECT_FALSE(DPath::Exists(DownloadCachePath(address)));
    }
}

TEST(Web, ARequestEndsAtItsDeadlineAndItsSizeLimit)
{
    constexpr HTTPLimits kLimits{.seconds = 1, .largestBody = 1000};
    StandInWebServer server;
    server.Trickle("/trickle");
    // One byte over the limit of 1000. No length is stated, so the excess can be noticed only by
    // counting the body as it arrives; the body of exactly 1000 bytes below must pass.
    server.ServeRaw("/unstated", "HTTP/1.0 200 OK\r\n\r\n" + std::string(1001, '-'));
    server.Serve("/stated", std::string(1001, '-'));
    server.Serve("/enough", std::string(1000, '-'));

    for (const char* path : {"/trickle", "/unstated", "/stated"})
        for (const Caching caching : {Caching::Direct, Caching::Discard}) {
            DHTTPStream stream(server.Address(path), kLimits, caching);
            std::string bytes(2000, '\0');
            // Asks for more than the limit allows, because a direct stream may meet its limit only
            // while reading. That is why Failed is asked after the read.
            stream.Read(bytes.data(), std::ssize(bytes));
            EXPECT_TRUE(stream.Failed()) << path;
        }
    EXPECT_EQ(ReadAll(DHTTPStream(server.Address("/enough"), kLimits, Caching::Direct)), std::string(1000, '-'));
}

TEST(Web, UserIconsComeFromOurOwnHostAndAFailureIsRemembered)
{
    StandInWebServer server;
    WriteServiceSettings({{"hostname", server.Host()}});
    InstallRemotePaths();

    // Names in the .invalid domain never resolve, so the picture read below can only come from the
    // configured server. The user is unescaped for the path, ann%20b to "ann b", and escaped again
    // in the request.
    const std::string foreign = "http://elsewhere.invalid/icon?user=ann%20b";
    EXPECT_EQ(UserIconPathFromUrl(foreign), ".net.path.usericon.ann b");
    EXPECT_EQ(UserNameFromIconReference("Guitar_Rhythm.png"), "none");

    EXPECT_FALSE(DPath::Exists(".net.path.usericon.bob"));
    // From here on the server could deliver a picture, yet bob's path still fails, because the
    // first failure is remembered. The other user was not looked up before and succeeds.
    server.Serve("/appservice/", "picture");
    EXPECT_FALSE(DPath::Exists(".net.path.usericon.bob"));
    EXPECT_EQ(ReadTextFileString(foreign), "picture");
    EXPECT_EQ(server.Requests().back(), "/appservice/?slug=&action=user.icon&data=ann%20b");
}

TEST(Web, WithoutSettingsThereIsNoServer)
{
    for (const std::string& text : {StoreUrl(), HelpTopicUrl(3), WebEndpoint().host, PublishingEndpoint().host})
        EXPECT_EQ(text, "");
    EXPECT_FALSE(AccountName().empty());
}

} // namespace
} // namespace marrowfen::test
