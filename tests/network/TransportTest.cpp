/*
 * Drives a DNetworkLooper client against a StandInServer over loopback and checks the wire format,
 * how connections begin and end, and files sent in both directions. What the client observes or
 * receives ends up in one MessageRecorder, and the tests wait on that recorder because the network
 * work finishes on its own time. Transport's Connect empties the recorder and proves the link with
 * a call before a test goes on. Downloads land below a root folder that has a parent of its own,
 * so that a file written beside the root can be noticed.
 */
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "network/DNetworkLooper.h"
#include "support/TestEnvironment.h"
#include "support/foundation/MessageRecorder.h"
#include "support/foundation/WaitUntil.h"
#include "support/network/StandInServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

constexpr int32_t kMsgFileArrived = 9000;

// Yields 261 bytes: each byte value once, zero included, then text that looks like an escape, a
// frame's opening $ and a line end. Content holding these must not be taken for framing.
std::string EveryByte()
{
    // The counter is an int because an eight-bit one would wrap before reaching 256 and the loop
    // would not end.
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    return bytes + "%41$\n";
}

/// Hands what its hooks get to a recorder.
class Client : public DNetworkLooper {
public:
    Client() : DNetworkLooper("client", nullptr)
    {
        // The recorder is attached before Run, so that nothing the looper reports can come before
        // there is someone to hear it.
        AddChild(events);
        AddObserver(&events);
        Run();
    }
    // Stops the looper's thread in this destructor, while the overrides below and the recorder
    // still exist. Left to the base class, a late message could call into a part of the object
    // that is already gone.
    ~Client() override
    {
        Disconnect(false);
        StopAndJoin();
    }

    MessageRecorder events;

private:
    void MessageReceived(const DMessagePtr& message) override { events.Handle(message); }
    // Turns the callback into a message carrying the path, so that a test can wait for a file in
    // the same way as for any other event.
    void FileReceived(const std::string& path, const DMessagePtr&) override
    {
        events.Handle(MakeMessage(kMsgFileArrived, {{"path", path}}));
    }
};

class Transport : public testing::Test {
protected:
    // Clears the recorder first, so that a loss recorded for an earlier connection cannot satisfy
    // a later wait. A failed ASSERT here leaves only this helper, not the test that called it.
    void Connect()
    {
        mClient.events.Clear();
        mClient.SetRootPath(mRoot);
        ASSERT_EQ(mClient.Connect(kLoopback, mServer.Port()), 0);
        ASSERT_TRUE(DNetworkLooper::IsAnswer(mClient.CallRemote("hello", nullptr)));
    }

    // Declaration order matters: mRoot is built from mOutside, and mClient comes after mServer so
    // that it is destroyed first, while its server still exists.
    const std::string mOutside = MakeScratchFolder() + "/";
    const std::string mRoot = mOutside + "root/";
    StandInServer mServer;
    Client mClient;
};

TEST(WireFormat, AnyBytesSurviveHoweverTheStreamIsCut)
{
    // The odd bytes serve as key, value and attached data at once. INT64_MIN has no positive
    // counterpart, and 0.25 is exact in binary, so both can be compared for equality.
    const std::string stream = EncodeFrame(
        *MakeMessage(77, {{EveryByte(), EveryByte()}, {"count", INT64_MIN}, {"gain", 0.25f}, {"empty", ""}}),
        EveryByte());
    std::string received;
    std::vector<Frame> frames;
    // Feeds two copies of the frame one byte at a time, which tries every possible cut. TakeFrame
    // has to remove what it returns from the buffer, or the first frame would be found again with
    // each further byte and the count would exceed two.
    for (const char byte : stream + stream)
        if (auto frame = TakeFrame(received += byte))
            frames.push_back(*frame);

    ASSERT_EQ(frames.size(), 2u);
    // Looks at the second frame, which is right only if the first one took exactly its own bytes
    // from the buffer.
    const DMessage& message = *frames[1].message;
    EXPECT_EQ(message.What(), 77);
    EXPECT_EQ(message.FindString(EveryByte()), EveryByte());
    EXPECT_EQ(message.FindString("empty"), "");
    EXPECT_EQ(message.FindInt64("count"), INT64_MIN);
    EXPECT_EQ(message.FindFloat("gain"), 0.25f);
    EXPECT_EQ(frames[1].data, EveryByte());
}

TEST_F(Transport, ConnectingTellsTheObserversHowItWent)
{
    // The outcome of StartConnect arrives as a message: a failed attempt is told as a lost
    // connection, although there never was one.
    mClient.StartConnect("", 80);
    const DMessagePtr loss = mClient.events.WaitFor(kMsgConnectionLost);
    ASSERT_TRUE(loss);
    EXPECT_EQ(loss->GetNode(kKeyNetworkClient), &mClient);
    EXPECT_FALSE(mClient.IsConnected());

    mClient.StartConnect(kLoopback, mServer.Port());
    const DMessagePtr connected = mClient.events.WaitFor(kMsgConnected);
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->StringOr(kKeyConnectionPath), mClient.Path());
    EXPECT_GT(connected->Int64Or(kKeyConnectTime, 0), 0);
    EXPECT_TRUE(mClient.IsConnected());
}

TEST_F(Transport, LoginNeedsAnAuthorizedPremiumAccountAndStartsASession)
{
    Connect();
    // A reply that says authorized and nothing more is not enough for Login to succeed.
    mServer.OnCall("login", [](const DMessagePtr&) { return MakeMessage(kMsgData, {{"authorized", 1}}); });
    EXPECT_FALSE(mClient.Login("ann", "se\"cret", "test"));
    mServer.AcceptPassword("se\"cret");
    EXPECT_FALSE(mClient.Login("ann", "wrong", "test"));
    EXPECT_TRUE(mClient.Login("ann", "se\"cret", "test"));

    mClient.CallRemote("next", nullptr);
    // The call was made without a message of its own, so the client itself added the session that
    // the login began.
    EXPECT_EQ(mServer.Calls("next").at(0)->StringOr(kKeySessionId), "session-1");
}

TEST_F(Transport, ACallToASilentServerIsNoAnswer)
{
    mClient.SetCallLimit(10'000);
    // A null reply from the handler leaves the call unanswered. The limit set above ends the wait,
    // and IsAnswer tells that result from a reply.
    mServer.OnCall("stall", [](const DMessagePtr&) { return nullptr; });
    ASSERT_EQ(mClient.Connect(kLoopback, mServer.Port()), 0);
    EXPECT_FALSE(DNetworkLooper::IsAnswer(mClient.CallRemote("stall", nullptr)));
}

TEST_F(Transport, GarbageAndFilesOutsideTheRootEndTheConnection)
{
    // Builds a complete but empty transfer, a begin frame and an end frame marked complete, so
    // that the name is the only thing to object to.
    const auto fileNamed = [](const std::string& name) {
        return EncodeFrame(*MakeMessage(kMsgFileBegin, {{kKeyFileName, name}})) +
               EncodeFrame(*MakeMessage(kMsgFileEnd, {{kKeyFileComplete, 1}}));
    };
    // The streams are text without a frame's opening $, a number too large for 32 bits, a negative
    // one, a hundred digits with no line end, a malformed frame, and two file names that lead out
    // of the root, one relative and one absolute.
    const std::string attacks[] = {"HTTP/1.1 400\n",
                                   "$1 99999999999 0\n",
                                   "$1 -1 0\n",
                                   "$" + std::string(100, '1'),
                                   "$1141 0 1\nx",
                                   fileNamed("../escaped"),
                                   fileNamed(mOutside + "escaped")};
    // Each stream costs the client its connection, so each one starts with a new one.
    for (const std::string& attack : attacks) {
        Connect();
        mServer.SendRaw(attack);
        const DMessagePtr loss = mClient.events.WaitFor(kMsgConnectionLost);
        ASSERT_TRUE(loss) << attack;
        EXPECT_FALSE(mClient.IsConnected());
    }
    // One check covers both names, because ../escaped seen from the root is the same file as the
    // absolute path.
    EXPECT_FALSE(DPath::Exists(mOutside + "escaped"));

    // The user hears what was refused, and not that the server could not be reached.
    const auto refusal = [&](const std::string& name) {
        Connect();
        mServer.SendRaw(fileNamed(name));
        const DMessagePtr loss = mClient.events.WaitFor(kMsgConnectionLost);
        // A missing loss becomes a text, so that the comparison below fails and shows it instead
        // of following a null pointer.
        return loss ? loss->StringOr(kKeyNetworkRefusal) : "no loss";
    };
    EXPECT_EQ(refusal("../escaped"), "The server sent a file that does not belong here: ../escaped");
    EXPECT_THAT(refusal(mOutside + "escaped"), testing::EndsWith(": " + mOutside + "escaped"));
}

TEST_F(Transport, AServerThatGoesAwayIsNoRefusal)
{
    Connect();
    mServer.DropClients();
    const DMessagePtr loss = mClient.events.WaitFor(kMsgConnectionLost);
    ASSERT_TRUE(loss);
    // The key's absence is what tells a vanished server from something the client refused.
    EXPECT_FALSE(loss->Has(kKeyNetworkRefusal));
}

TEST_F(Transport, AFileFromTheServerAppearsOnlyWhenItIsWhole)
{
    Connect();
    const std::string bytes(200'000, 'w');
    mServer.SendFile("riff1/layer.wv", bytes);
    ASSERT_TRUE(mClient.events.WaitFor(kMsgFileArrived));
    EXPECT_EQ(ReadFile(mRoot + "riff1/layer.wv"), bytes);

    // Starts to replace the file that has just arrived, but sends neither the remaining data nor
    // an end frame before the connection drops.
    mServer.SendRaw(EncodeFrame(*MakeMessage(kMsgFileBegin, {{kKeyFileName, "riff1/layer.wv"}})) +
                    EncodeFrame(DMessage(kMsgFileData), "half"));
    mServer.DropClients();
    ASSERT_TRUE(mClient.events.WaitFor(kMsgConnectionLost));
    mClient.Disconnect(false);
    EXPECT_EQ(ReadFile(mRoot + "riff1/layer.wv"), bytes);
    // The -A option also lists names that begin with a dot, so a partial download left behind
    // under a hidden name would show up here.
    EXPECT_EQ(RunCommand("ls -A " + mRoot + "riff1").output, "layer.wv\n");
}

TEST_F(Transport, AGrowingFileIsSentAsItGrowsAndCountsOnlyOnceConfirmed)
{
    Connect();
    WriteFile(mRoot + "song.fgm", std::string(300'000, 'z'));
    const auto mix = DFileStream::Create(mRoot + "mix.ogg", StreamMode::Write);
    mix->Write("start", 5);
    mClient.PostFile(mRoot + "song.fgm", MakeMessage(kMsgData, {{"kind", "archive"}}));
    mClient.PostGrowingFile(mRoot + "mix.ogg", nullptr);

    // Waits until the second upload holds all that was written so far. The client has then caught
    // up with a file that is still open, and that file must be the current one.
    ASSERT_TRUE(WaitUntil([&] { return mServer.Uploads().size() == 2 && mServer.Uploads()[1].bytes == "start"; }));
    EXPECT_EQ(mClient.CurrentFilePath(), mRoot + "mix.ogg");
    EXPECT_FALSE(mClient.HasDeliveredAllFiles());
    // The last bytes are written before FinishFile, since that call tells the client that the file
    // will grow no further.
    mix->Write(" end", 4);
    mClient.FinishFile(mRoot + "mix.ogg", true);
    ASSERT_TRUE(WaitUntil([&] { return !mClient.IsSendingFiles(); }));

    EXPECT_TRUE(mClient.HasDeliveredAllFiles());
    const auto uploads = mServer.Uploads();
    EXPECT_EQ(uploads[0].header->StringOr(kKeyFileName), "song.fgm");
    EXPECT_EQ(uploads[0].header->StringOr("kind"), "archive");
    EXPECT_EQ(uploads[0].bytes.size(), 300'000u);
    EXPECT_EQ(uploads[1].bytes, "start end");
    EXPECT_TRUE(uploads[1].complete);
}

TEST_F(Transport, AnUploadThatTheServerDropsIsNotDelivered)
{
    Connect();
    WriteFile(mRoot + "mix.ogg", "start");
    mClient.PostGrowingFile(mRoot + "mix.ogg", nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !mServer.Uploads().empty(); }));
    mServer.DropClients();

    // Sending stops after a failure as it does after success, so only HasDeliveredAllFiles tells
    // the two apart.
    ASSERT_TRUE(WaitUntil([&] { return !mClient.IsSendingFiles(); }));
    EXPECT_FALSE(mClient.HasDeliveredAllFiles());
}

} // namespace
} // namespace marrowfen::test
