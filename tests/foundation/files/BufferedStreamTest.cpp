/*
 * Runs a buffered file stream against a real file while its disk work waits as messages on a loop.
 * Processing that loop by hand decides between which audio calls the disk gets its turn, so a miss
 * or an overflow happens at a known byte. Playing reads a block and then lets the disk work;
 * recording lets the disk work and then writes, which leaves the last block in memory until a
 * flush and one more disk turn.
 */
#include "FileTest.h"

#include "foundation/DLooper.h"
#include "foundation/files/DBufferedFileStream.h"
#include "foundation/files/DByteRing.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "support/foundation/AudioThreadWatch.h"
#include "support/foundation/CountAllocations.h"
#include "support/foundation/WaitUntil.h"

#include <sys/mman.h>

namespace marrowfen::test {
namespace {

// Small enough that 300 bytes overrun it several times. A read can get at most these 64 bytes at
// once, while twice as many, 128, can wait to be written.
constexpr int64_t kRing = 64;
constexpr uint32_t kChunk = 16;

/// The disk works only when a test says so.
class BufferedStreamTest : public FileTest {
protected:
    BufferedStreamTest() { mLoop.SetDrivenExternally(true); }
    // The flag is static, so a test that clears it would otherwise change the tests after it.
    ~BufferedStreamTest() override { DBufferedFileStream::sRealTime = true; }

    std::unique_ptr<DBufferedFileStream> Open(std::string_view content, StreamMode innerMode = StreamMode::ReadWrite)
    {
        WriteFile(mPath, content);
        return std::make_unique<DBufferedFileStream>(DFileStream::Open(mPath, innerMode), StreamMode::ReadWrite, mPath,
                                                     &mLoop, kRing, kChunk);
    }
    void RunDisk() { mLoop.ProcessMessages(); }

    std::string Play(DStream& stream, int blocks, int64_t blockSize)
    {
        std::string heard;
        for (int block = 0; block < blocks; ++block) {
            heard += Take(stream, blockSize);
            RunDisk();
        }
        return heard;
    }

    void Record(DStream& stream, std::string_view bytes)
    {
        for (size_t done = 0; done < bytes.size(); done += 10) {
            RunDisk();
            const std::string_view block = bytes.substr(done, 10);
            ASSERT_EQ(stream.Write(block.data(), std::ssize(block)), std::ssize(block));
        }
    }

    const std::string mPath = mFolder + "take.psf";
    const std::string mData = Noise(300);
    DLooper mLoop{"filelooper"};
};

TEST_F(BufferedStreamTest, ATakeLoopsSeamlesslyOnceItIsFlushed)
{
    // The lengths lie below a chunk, just below the ring, just above it and at several rings. For
    // 70, 21 blocks of 10 bytes make three rounds.
    for (const int length : {10, 60, 70, 300}) {
        SCOPED_TRACE(length);
        const std::string take = mData.substr(0, length);
        const auto stream = Open("");
        Record(*stream, take);
        stream->Flush();
        RunDisk();
        EXPECT_EQ(ReadFile(mPath), take);
        EXPECT_EQ(Play(*stream, 3 * length / 10, 10), take + take + take);
    }
}

TEST_F(BufferedStreamTest, MissedReadsAreSkippedSoThatPlaybackStaysInTime)
{
    const auto stream = Open(mData);
    // A missed read still moves the position: 280 + 30 wraps at 300 to 10, where the next read
    // begins.
    stream->Prime(true, 280);
    EXPECT_EQ(Take(*stream, 30), "");
    RunDisk();
    EXPECT_EQ(Take(*stream, 50), mData.substr(10, 50));
    // Both misses count, 60 + 20 + 5 = 85, although the second asks for just 5 bytes.
    EXPECT_EQ(Take(*stream, 20), "");
    EXPECT_EQ(Take(*stream, 5), "");
    RunDisk();
    EXPECT_EQ(Take(*stream, 60), mData.substr(85, 60));

    EXPECT_EQ(Take(*stream, 20), "");
    stream->Prime(true, 0);
    RunDisk();
    EXPECT_EQ(Take(*stream, 10), mData.substr(0, 10)) << "an old miss must not shift a new position";

    // A position past the end starts at 0 and is not wrapped, which would give 1000 % 300 = 100.
    // With false, the bytes are there without a disk turn.
    stream->Prime(false, 1000);
    EXPECT_EQ(Take(*stream, 10), mData.substr(0, 10));
}

// A stream that does not go round, primed near its end, is ready with less than a ring.
TEST_F(BufferedStreamTest, APrimeToWhereTheLastOneWentWaitsForNoDiskUntilTheStreamIsRead)
{
    const AudioThreadWatch watch;
    // At 290 without looping, 10 bytes are left, so the stream must count as primed with those
    // alone.
    for (const auto& [looping, position] : {std::pair{true, 40}, std::pair{false, 290}}) {
        SCOPED_TRACE(position);
        const auto stream = Open(mData);
        stream->SetLooping(looping);
        stream->Prime(true, position);
        EXPECT_FALSE(stream->IsPrimedAt(position));
        RunDisk();
        EXPECT_TRUE(stream->IsPrimedAt(position));
        {
            const DAudioTurn turn;
            stream->Prime(false, position);
            EXPECT_EQ(Take(*stream, 10), mData.substr(position, 10));
        }
        EXPECT_FALSE(stream->IsPrimedAt(position));
        stream->Prime(false, position);
        EXPECT_EQ(Take(*stream, 10), mData.substr(position, 10));
    }
}

// A layer that stands still reads half a ring from disk, and the rest once it plays; a read beyond that is a miss that
// keeps it in time.
TEST_F(BufferedStreamTest, APrimeForAReaderAtRestFillsHalfTheRingAndReadingFillsTheRest)
{
    const auto stream = Open(mData);
    stream->Prime(true, 0);
    RunDisk();
    EXPECT_TRUE(stream->IsPrimedAt(0));
    // 33 bytes are one more than a resting prime loads. The miss moves the position to 33, and the
    // next read needs more than half a ring.
    EXPECT_EQ(Take(*stream, kRing / 2 + 1), "");
    RunDisk();
    EXPECT_EQ(Take(*stream, kRing - 4), mData.substr(kRing / 2 + 1, kRing - 4));
}

TEST_F(BufferedStreamTest, DroppedWritesBecomeZerosInTheirOwnPlace)
{
    const auto stream = Open("");
    // Up to 128 bytes can wait for the disk. 120 fit, but 40 more would make 160, so they are
    // dropped although Write reports them as taken.
    EXPECT_EQ(stream->Write(&mData[0], 120), 120);
    EXPECT_EQ(stream->Write(&mData[120], 40), 40);
    // These 5 would fit again, but they follow a gap that has not reached the disk and are dropped
    // too. The file gets 40 + 5 = 45 zeros, and the bytes from 165 on keep their place.
    EXPECT_EQ(stream->Write(&mData[160], 5), 5);
    RunDisk();
    EXPECT_EQ(stream->Write(&mData[165], 2 * kRing), 2 * kRing);
    stream->Flush();
    RunDisk();
    EXPECT_EQ(ReadFile(mPath), mData.substr(0, 120) + std::string(45, '\0') + mData.substr(165, 2 * kRing));
}

TEST_F(BufferedStreamTest, SeeksInsideAndOutsideTheRing)
{
    const auto stream = Open(mData);
    stream->Prime(false, 0);
    EXPECT_EQ(stream->Seek(20, SeekOrigin::Start), 20);
    EXPECT_EQ(Take(*stream, 10), mData.substr(20, 10));
    // From the end, this offset counts backwards: 300 - 20 = 280. The prime at -1 below then stays
    // at that position.
    EXPECT_EQ(stream->Seek(20, SeekOrigin::End), 280);
    stream->SetLooping(false);
    stream->Prime(false, -1);
    EXPECT_EQ(Take(*stream, 20), mData.substr(280));
    EXPECT_EQ(Take(*stream, 1), "");
}

TEST_F(BufferedStreamTest, RecordingOverAFileStartsAtTheReaderAndEndsTheFile)
{
    const auto stream = Open(mData);
    stream->Prime(false, 0);
    stream->Flush();
    RunDisk();
    EXPECT_EQ(ReadFile(mPath), mData) << "a flush without a recording must not cut the file";

    // The 5 bytes read set where recording begins, and the flush cuts the file behind the
    // recording: 300 bytes become 5 + 10 = 15.
    EXPECT_EQ(Take(*stream, 5), mData.substr(0, 5));
    Record(*stream, "new ending");
    stream->Flush();
    RunDisk();
    EXPECT_EQ(ReadFile(mPath), mData.substr(0, 5) + "new ending");
}

TEST_F(BufferedStreamTest, NothingLosesTheEndOfAFlushedTake)
{
    using Stream = std::unique_ptr<DBufferedFileStream>;
    // Each action runs while the last 10 bytes are still in memory and the disk has not yet
    // handled the flush, so none may discard them.
    void (*const actions[])(Stream&) = {
        [](Stream& stream) { stream->Seek(200, SeekOrigin::Start); },
        [](Stream& stream) { stream->Prime(false, 200); },
        [](Stream& stream) { stream->Prime(true, 200); },
        [](Stream& stream) { stream->Close(); },
        [](Stream& stream) { stream.reset(); },
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(&action - actions);
        auto stream = Open("");
        Record(*stream, mData);
        stream->Flush();
        action(stream);
        RunDisk();
        EXPECT_EQ(ReadFile(mPath), mData);
    }
}

TEST_F(BufferedStreamTest, TheAudioThreadAllocatesNothing)
{
    const auto stream = Open("");
    char block[40] = {};
    // Counts allocations in the audio call alone, not in the disk work. A message must be queued
    // afterwards, which shows that the call handed work over; the queue is then emptied for the
    // next count.
    const auto allocationsOf = [&](const std::function<void()>& audioWork) {
        const size_t count = CountAllocations(audioWork);
        EXPECT_GT(mLoop.QueuedMessageCount(), 0u);
        RunDisk();
        return count;
    };
    EXPECT_EQ(allocationsOf([&] { stream->Write(block, sizeof block); }), 0u);
    EXPECT_EQ(allocationsOf([&] { stream->Flush(); }), 0u);
    EXPECT_EQ(allocationsOf([&] { stream->Prime(true, 0); }), 0u);
    EXPECT_EQ(allocationsOf([&] { stream->Read(block, sizeof block); }), 0u);
}

TEST_F(BufferedStreamTest, ATakeSurvivesADroppedMessage)
{
    const auto stream = Open("");
    stream->Write(mData.data(), 50);
    // Throws away the message that the write queued. The flush has to queue the work again, or the
    // 50 bytes would stay in memory.
    mLoop.ClearMessages();
    stream->Flush();
    RunDisk();
    EXPECT_EQ(ReadFile(mPath), mData.substr(0, 50));
}

TEST_F(BufferedStreamTest, WithoutAFillerTheCallerDoesTheWork)
{
    // With no loop given, reads, writes and the deletion finish inside the call, and RunDisk finds
    // an empty queue.
    DBufferedFileStream stream(DFileStream::Create(mPath, StreamMode::ReadWrite), StreamMode::ReadWrite, mPath, nullptr,
                               kRing, kChunk);
    Record(stream, mData);
    stream.Flush();
    EXPECT_EQ(Play(stream, 60, 10), mData + mData);
    stream.DeleteWithFile();
    EXPECT_FALSE(DPath::Exists(mPath));
}

TEST_F(BufferedStreamTest, DeleteWithFileWaitsItsTurnAndSparesASharedFile)
{
    auto stream = Open(mData);
    auto duplicate = DFileStream::Open(mPath, StreamMode::Read);
    stream->DeleteWithFile();
    RunDisk();
    EXPECT_TRUE(DPath::Exists(mPath));

    duplicate.reset();
    stream = Open("");
    Record(*stream, mData);
    stream->Flush();
    stream->DeleteWithFile();
    // The queued deletion outlives the stream, so the file stays until the disk turn.
    stream.reset();
    EXPECT_TRUE(DPath::Exists(mPath));
    RunDisk();
    EXPECT_FALSE(DPath::Exists(mPath));
}

TEST_F(BufferedStreamTest, OffLineNothingIsMissedAndNothingHangs)
{
    DBufferedFileStream::sRealTime = false;
    auto stream = Open("");
    EXPECT_EQ(Take(*stream, 10), "");
    for (int done = 0; done < 300; done += 100)
        stream->Write(&mData[done], 100);
    stream->Flush();
    std::string heard;
    for (int block = 0; block < 10; ++block)
        heard += Take(*stream, 60);
    EXPECT_EQ(heard, mData + mData);
    // 65 bytes can never be in a ring of 64, nor can 129 wait in a space of 128, so both calls
    // give up instead of waiting for room.
    EXPECT_EQ(Take(*stream, kRing + 1), "");
    EXPECT_EQ(stream->Write(mData.data(), 2 * kRing + 1), 0);
    RunDisk();

    stream = Open(mData, StreamMode::Write);
    EXPECT_EQ(ErrorOf([&] { Take(*stream, 10); }), "File Read Failed.");
}

TEST_F(BufferedStreamTest, AFullDiskIsReportedOnceAndTheTakeGoesOnWhenThereIsRoom)
{
    const auto stream = Open("");
    Paths errors;
    {
        // The first 20 bytes fit below the limit of 25, the step to 40 fails, and later failures
        // stay silent. All 120 bytes stay under the 128 that can wait, so nothing is dropped
        // before the limit is lifted.
        const FullDisk full(25);
        for (int done = 0; done < 120; done += 20) {
            stream->Write(&mData[done], 20);
            errors.push_back(ErrorOf([&] { RunDisk(); }));
        }
    }
    EXPECT_EQ(errors, (Paths{"", "File Write Failed.", "", "", "", ""}));
    stream->Flush();
    RunDisk();
    EXPECT_EQ(ReadFile(mPath), mData.substr(0, 120));
}

TEST_F(BufferedStreamTest, AgainstARealThreadEveryBlockIsRightOrMissed)
{
    mLoop.SetDrivenExternally(false);
    mLoop.Run();
    const auto stream = Open(mData);
    stream->Prime(true, 0);
    int served = 0;
    // Missed blocks count too, because a miss moves the position; the block number alone gives the
    // expected bytes.
    for (int64_t block = 0; served < 500; ++block) {
        const std::string heard = Take(*stream, 10);
        if (heard.empty()) {
            // Waits just on block numbers divisible by three, so that several misses in a row can
            // occur while the disk still gets to catch up.
            ASSERT_TRUE(block % 3 != 0 || WaitForQueue(mLoop));
            continue;
        }
        ASSERT_EQ(heard, mData.substr(block * 10 % 300, 10)) << "block " << block;
        ++served;
    }
}

TEST(ByteRingTest, TakesMemoryOnlyWhereItIsWritten)
{
    const int64_t page = sysconf(_SC_PAGESIZE);
    DByteRing ring(128 * page);
    // Taken before the push, since the free run starts elsewhere afterwards. mincore needs an
    // address on a page boundary and fills one byte per page.
    char* const start = ring.FreeRun().data();
    const auto residentPages = [&] {
        std::vector<unsigned char> pages(128);
        EXPECT_EQ(mincore(start, ring.Capacity(), pages.data()), 0);
        return std::count_if(pages.begin(), pages.end(), [](unsigned char flags) { return flags & 1; });
    };
    EXPECT_EQ(residentPages(), 0);
    ring.Push("x", 1);
    EXPECT_EQ(residentPages(), 1);
}

} // namespace
} // namespace marrowfen::test
