/*
 * Checks how messages and posted functions travel between threads, and the locks and semaphores
 * they rely on. A message waits in a looper's queue until the looper's own thread takes it or,
 * once the looper is driven externally, until a test processes it; a looper in neither state
 * handles it at once. Driving by hand makes order and counts exact, while running threads are used
 * where a race is the point. The audio passes must not wait for the tree lock, so those tests hold
 * it on another thread and check that messages are neither lost nor reordered.
 */
#include <gmock/gmock.h>

#include <numeric>
#include <optional>
#include <thread>

#include "foundation/AudioMessageReleases.h"
#include "foundation/AudioNoticeOutbox.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/DIntNode.h"
#include "foundation/DLooper.h"
#include "foundation/DStringNode.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TreeLock.h"
#include "support/TestEnvironment.h"
#include "support/foundation/HeldTreeLock.h"
#include "support/foundation/MessageRecorder.h"
#include "support/foundation/WaitUntil.h"

namespace marrowfen::test {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(Looper, MessagesGoToTheTargetsLooperElseTheSendersElseNowhere)
{
    DLooper engine("engine"), window("window"), unstarted("unstarted");
    engine.SetDrivenExternally(true);
    window.SetDrivenExternally(true);
    auto* view = window.MakeChild<MessageRecorder>();
    MessageRecorder stray;

    // The target is in window, so this waits there even when engine is processed.
    engine.SendMessage(view, MakeMessage(100));
    engine.SendMessage(&stray, MakeMessage(101));
    // A looper that neither runs nor is driven handles the message at once, so 102 arrives before
    // 101, which was sent first.
    unstarted.SendMessage(&stray, MakeMessage(102));
    // With no looper on either side the message is dropped.
    stray.SendMessage(&stray, MakeMessage(103));
    EXPECT_THAT(stray.Codes(), ElementsAre(102));

    engine.ProcessMessages();
    EXPECT_THAT(stray.Codes(), ElementsAre(102, 101));
    EXPECT_EQ(view->Count(), 0u);
    window.ProcessMessages();
    EXPECT_THAT(view->Codes(), ElementsAre(100));
}

TEST(Looper, OrderSurvivesGrowthAndTheDroppingOfOthersMessages)
{
    DLooper looper("looper");
    looper.SetDrivenExternally(true);
    auto* kept = looper.MakeChild<MessageRecorder>();
    DNode* branch = looper.MakeChild<DNode>("branch");
    auto* removed = branch->MakeChild<MessageRecorder>();
    auto destroyed = std::make_unique<MessageRecorder>();
    looper.Post([] {});
    looper.ProcessMessages();

    std::vector<int32_t> codes(1500);
    std::iota(codes.begin(), codes.end(), 100);
    // 4500 messages go in, a third of them for each target, so the dropping has to take out two of
    // every three and leave the order of the rest.
    for (const int32_t code : codes)
        for (DNode* target : {removed, kept, destroyed.get()})
            looper.SendMessage(target, MakeMessage(code));
    // Removing the branch does not destroy it, so removed can still be read below, but what waited
    // for the nodes under it leaves the queue.
    looper.RemoveChild(branch);
    destroyed.reset();

    EXPECT_EQ(looper.QueuedMessageCount(), codes.size());
    looper.ProcessMessages();
    EXPECT_EQ(kept->Codes(), codes);
    EXPECT_EQ(removed->Count(), 0u);
}

TEST(Looper, StopFinishesTheQueueUnlessItAbandonsIt)
{
    for (const bool abandon : {false, true}) {
        DLooper looper("looper");
        DSemaphore entered("entered"), release("release");
        bool ranOnLoop = false;
        looper.Run();
        // Keeps the loop busy, so that the next function is certain to be still queued when Stop
        // is called.
        looper.Post([&] {
            entered.Signal();
            release.Wait();
        });
        looper.Post([&] { ranOnLoop = looper.IsLoopThread(); });
        entered.Wait();
        looper.Stop(abandon);
        release.Signal();
        looper.Join();
        EXPECT_EQ(ranOnLoop, !abandon);
        EXPECT_TRUE(looper.IsFinished());
        EXPECT_FALSE(looper.IsRunning() || looper.IsLoopThread());

        // An abandoned function stays in the queue, and the next run does it. In the other case
        // the flag is true already.
        looper.Run();
        ASSERT_TRUE(WaitForQueue(looper));
        EXPECT_TRUE(ranOnLoop);
    }
}

// Stop may come before the new thread has looked at its queue or just as it goes to wait, and a
// hundred rounds give such a race a chance to show. A plain int is enough, as Join comes before
// the read.
TEST(Looper, WorkPostedJustBeforeAStopIsNeverLeftBehind)
{
    DLooper looper("looper");
    int done = 0;
    for (int round = 0; round < 100; ++round) {
        looper.Run();
        looper.Post([&] { ++done; });
        looper.Stop(false);
        looper.Join();
        ASSERT_EQ(done, round + 1);
    }
}

TEST(Looper, AJoinThatTimesOutAsksTheWorkToStopAndStillWaits)
{
    DLooper looper("looper");
    DSemaphore entered("entered");
    bool returned = false;
    looper.Run();
    looper.Post([&] {
        entered.Signal();
        returned = WaitUntil(DThread::StopRequested);
    });
    entered.Wait();
    // The work ends only when it is asked to stop, so the join must run out of its time, ask, and
    // then wait for the work to end. Coming back at the time limit would leave returned false.
    looper.Join(200);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(looper.IsRunning());
}

TEST(Looper, AnErrorOnTheThreadIsLoggedAndReportedAndTheLoopGoesOn)
{
    const std::string logPath = MakeScratchFolder() + "/debug.log";
    // This old text must be gone afterwards: the pattern below begins at the very start of the
    // log.
    WriteFile(logPath, "stale");
    DebugLogOpen(logPath);
    std::vector<std::string> reports;
    DException::SetReporter(
        [&](const std::string& title, const std::string& text) { reports.push_back(title + "|" + text); });
    // The reporter outlasts this test unless it is taken away, and it refers to reports. The guard
    // is declared later, so it acts before the vector is destroyed.
    ScopeGuard restore([] { DException::SetReporter(nullptr); });

    struct Failing : DLooper {
        using DLooper::DLooper;
        // Stopped here and not in the base class, since by then the overrides below would be gone
        // while the thread could still call them.
        ~Failing() override { StopAndJoin(); }
        void Ready() override { throw DException(-3, "Not ready", "/build/vavI/DBay.cpp", 7); }
        // True means dealt with: the exception is logged as caught but not reported.
        bool HandleException(const DException& exception) override { return exception.Message() == "Expected"; }
    } looper("looper");
    looper.Run();
    looper.Post([] { throw DException(-1, "Disk full", "vavI/DTake.cpp", 52); });
    looper.Post([] { throw DException("Expected"); });
    looper.Post([] { throw std::length_error("Too long"); });
    ASSERT_TRUE(WaitForQueue(looper));
    DebugLogClose();
    DebugLog("closed\n");

    // Where an error was made is for the log alone.
    EXPECT_THAT(reports,
                ElementsAre("Fretgrove Error|Not ready", "Fretgrove Error|Disk full", "Fretgrove Error|Too long"));
    EXPECT_THAT(ReadFile(logPath),
                ContainsRegex("^[0-9]+ : DException caught: Not ready, vavI/DBay.cpp, 7\n"
                              "[0-9]+ : DException reported: Not ready, code -3 at vavI/DBay.cpp:7\n"
                              "[0-9]+ : DException caught: Disk full, vavI/DTake.cpp, 52\n"
                              "[0-9]+ : DException reported: Disk full, code -1 at vavI/DTake.cpp:52\n"
                              "[^\n]*Expected[^\n]*\n[^\n]*Too long[^\n]*\n[^\n]*Too long[^\n]*\n$"));
}

TEST(Looper, AFunctionRunsOnceWithItsWindowBusyEvenIfItThrows)
{
    struct Window final : DNode, DBusyIndicator {
        using DNode::DNode;
        void SetBusy(bool busy) override { events += busy ? "busy " : "free "; }
        void Fail(const DMessagePtr& argument)
        {
            events += argument->StringOr("text");
            throw DException("Failed");
        }
        std::string events;
    } window("window");
    DLooper looper("looper");
    looper.SetDrivenExternally(true);

    const DMessagePtr argument = MakeMessage(kMsgData, {{"text", "run "}});
    const DMessagePtr job = MakeFunctionMessage(
        std::make_unique<DMessageFunctorTemplate<Window>>(&window, &Window::Fail, argument), &window);
    // The same message goes in twice. The first pass ends with the exception, which an externally
    // driven looper passes on to its caller; the second finds the function already spent.
    looper.PostMessage(&looper, job);
    looper.PostMessage(&looper, job);
    EXPECT_THROW(looper.ProcessMessages(), DException);
    looper.ProcessMessages();
    EXPECT_EQ(window.events, "busy run free ");
    // job is still held, but its function has let go of the argument.
    EXPECT_EQ(argument.use_count(), 1);
}

TEST(Looper, AFunctionForADestroyedNodeIsFreedWithoutRunning)
{
    DLooper looper("looper");
    looper.SetDrivenExternally(true);
    DNode* node = looper.MakeChild<DNode>("node");
    auto cargo = std::make_unique<DNode>("cargo");
    const DNodeRef cargoAlive(cargo.get());
    // The function owns cargo, so cargoAlive tells when the function itself is freed. That has to
    // happen when the node is destroyed, before the queue is processed again.
    node->Post([held = std::move(cargo)] { FAIL(); });

    looper.DestroyChild(node);
    EXPECT_FALSE(cargoAlive);
    looper.ProcessMessages();
}

TEST(Looper, IdlesOnEveryThirtiethEmptyPass)
{
    struct Idler : DLooper {
        using DLooper::DLooper;
        void Idle() override { idlePasses.push_back(pass); }
        std::vector<int> idlePasses;
        int pass = 0;
    } looper("looper");
    looper.SetDrivenExternally(true);
    looper.SetIdleEnabled(true);
    for (looper.pass = 1; looper.pass < 91; ++looper.pass) {
        if (looper.pass == 45)
            looper.Post([] {});
        looper.ProcessMessages();
    }
    // Pass 45 has work and is not counted, but the count goes on from where it was: passes 31 to
    // 44 make 14, and 46 to 61 the other 16. Starting over would give 75.
    EXPECT_THAT(looper.idlePasses, ElementsAre(30, 61));
}

TEST(Looper, WaitForMessageTakesTheNewestAndLeavesTheRest)
{
    DLooper looper("looper");
    looper.SetDrivenExternally(true);
    MessageRecorder recorder;
    const DMessagePtr newer = MakeMessage(100);
    for (const DMessagePtr& message : {MakeMessage(100), newer, MakeMessage(101)})
        looper.Enqueue(&recorder, message);
    // Two messages carry 100, and the later one is returned. The earlier one and 101 stay queued
    // for the recorder.
    EXPECT_EQ(looper.WaitForMessage(100), newer);

    DThread sender("sender", [&] { looper.Enqueue(nullptr, MakeMessage(102)); });
    EXPECT_EQ(looper.WaitForMessage(102)->What(), 102);
    looper.ProcessMessages();
    EXPECT_THAT(recorder.Codes(), ElementsAre(100, 101));
}

TEST(Looper, TheAudioPassLeavesItsMessagesInOrderWhileAnotherThreadHoldsTheTree)
{
    DLooper engine("engine");
    engine.SetDrivenExternally(true);
    auto* recorder = engine.MakeChild<MessageRecorder>();
    std::atomic<int> passes = 0;
    const auto audioPass = [&] {
        return std::make_unique<DThread>("audio", [&] {
            engine.ProcessMessagesWhileTreeIsFree();
            ++passes;
        });
    };
    std::unique_ptr<DThread> audio;
    {
        const DScopedLock mainThreadAtWork(TreeLock());
        for (const int32_t code : {100, 101})
            engine.SendMessage(recorder, MakeMessage(code));
        audio = audioPass();
        // The lock is held here, so a pass that waits for it cannot count itself, and this runs
        // out of time instead of hanging.
        EXPECT_TRUE(WaitUntil([&] { return passes == 1; })) << "the pass waited for the tree";
        EXPECT_EQ(recorder->Count(), 0u);
    }
    audio.reset();
    engine.SendMessage(recorder, MakeMessage(102));
    audio = audioPass();
    EXPECT_TRUE(WaitUntil([&] { return passes == 2; }));
    EXPECT_THAT(recorder->Codes(), ElementsAre(100, 101, 102));
}

// A riff that is read ahead of joining the song is the reading thread's alone, and what it sends to its own nodes would
// otherwise wait for the audio thread, hundreds of notices of it.
TEST(Looper, ASubtreeHandledHereHearsAtOnceWhatIsSentToItAndTheRestWaitsInTheQueue)
{
    DLooper engine("engine");
    engine.SetDrivenExternally(true);
    auto* outside = engine.MakeChild<MessageRecorder>("outside");
    DNode subtree("subtree");
    auto* inside = subtree.MakeChild<MessageRecorder>("inside");
    auto* value = subtree.MakeChild<DIntNode>("value", 0);
    value->AddObserver(inside);
    value->AddObserver(outside);
    subtree.AttachAhead(engine);
    {
        // While this is in scope, what this thread sends to nodes under subtree skips the queue.
        // The rest goes to the engine's queue, so the one change of value is heard inside now and
        // outside later.
        const DNode::HandledHere byThisThread(subtree);
        subtree.SendMessage(inside, MakeMessage(100));
        subtree.SendMessage(outside, MakeMessage(101));
        value->SetValue(1);
    }
    EXPECT_THAT(inside->Codes(), ElementsAre(100, kMsgValueChanged));
    EXPECT_EQ(outside->Count(), 0u);

    // The scope has ended, so even a node inside waits for the engine again.
    subtree.SendMessage(inside, MakeMessage(102));
    engine.ProcessMessages();
    EXPECT_THAT(inside->Codes(), ElementsAre(100, kMsgValueChanged, 102));
    EXPECT_THAT(outside->Codes(), ElementsAre(101, kMsgValueChanged));
}

// Any node may tell of a change in the audio thread's turn: a parameter that a block sets, the song's current riff. A
// notice that waited there for a busy main thread cost the block up to 23 microseconds, and so did a message, such as a
// take kept, or a function posted, such as a new take's monitor settings. They wait in the outbox instead, in order,
// and what is sent later, from the turn or from another thread, comes after them.
TEST(AudioNotices, ATurnSendsThemAndItsMessagesWithoutWaitingForTheTreeAndBeforeWhatIsSentLater)
{
    for (const bool laterFromTheTurn : {false, true}) {
        SCOPED_TRACE(laterFromTheTurn);
        DLooper main("main");
        main.SetDrivenExternally(true);
        auto* recorder = main.MakeChild<MessageRecorder>();
        DNode changed("changed");
        changed.AddObserver(recorder);
        {
            HeldTreeLock held;
            // Makes this thread count as the audio thread in its turn, while HeldTreeLock keeps
            // the tree on another one.
            const DAudioTurn turn;
            changed.NotifyObservers(MakeMessage(100));
            changed.SendMessage(recorder, MakeMessage(101));
            recorder->Post([recorder] { recorder->Handle(MakeMessage(102)); });
            changed.NotifyObservers(MakeMessage(103));
            held.LetGo();
            EXPECT_FALSE(held.RanOut()) << "the turn waited for the tree";
        }
        // Neither the freeing of the lock nor the end of the turn sends them: all four are still
        // kept.
        EXPECT_EQ(AudioNoticeOutbox::KeptCount(), 4u);

        std::optional<DAudioTurn> turn;
        if (laterFromTheTurn)
            turn.emplace();
        // Outside a turn this test does not empty the outbox itself, so these sends or the
        // processing below must put the four kept ones first.
        changed.SendMessage(recorder, MakeMessage(104));
        changed.NotifyObservers(MakeMessage(105));
        // The turn keeps them behind what it kept before, and the next one begins by sending them all.
        if (turn)
            AudioNoticeOutbox::SendWhileTreeIsFree();
        turn.reset();
        main.ProcessMessages();
        EXPECT_THAT(recorder->Codes(), ElementsAre(100, 101, 102, 103, 104, 105));
        changed.RemoveObserver(recorder);
    }
}

// The audio thread takes its messages while the tree is free, but the main thread may take the tree while one is
// handled: in a song, the audio thread waited for it up to a millisecond a block when a message was done.
TEST(Looper, APassWhileTheTreeIsFreeNeverWaitsForATreeThatAnotherThreadTookDuringAMessage)
{
    DLooper engine("engine");
    engine.SetDrivenExternally(true);
    auto* recorder = engine.MakeChild<MessageRecorder>();
    std::optional<HeldTreeLock> held;
    // The tree goes to another thread from inside the first message, so the pass finds it taken
    // when it comes to 100.
    recorder->Post([&] { held.emplace(); });
    const DNode sender("sender");
    sender.SendMessage(recorder, MakeMessage(100));

    engine.ProcessMessagesWhileTreeIsFree();
    held->LetGo();
    EXPECT_FALSE(held->RanOut()) << "the pass waited for the tree";
    EXPECT_EQ(recorder->Count(), 0u);
    engine.ProcessMessagesWhileTreeIsFree();
    EXPECT_THAT(recorder->Codes(), ElementsAre(100));
}

// A window that begins to follow a riff's layers sends the engine hundreds of messages at once, which took one block
// a millisecond at 128 frames.
TEST(Looper, AnAudioPassLeavesTheRestInOrderOnceItsDeadlineHasPassed)
{
    DLooper engine("engine");
    engine.SetDrivenExternally(true);
    auto* recorder = engine.MakeChild<MessageRecorder>();
    for (const int32_t code : {100, 101, 102})
        engine.SendMessage(recorder, MakeMessage(code));

    // The deadline has already passed, yet one message is handled, so that even a late pass gets
    // somewhere.
    engine.ProcessMessagesWhileTreeIsFree(std::chrono::steady_clock::now());
    EXPECT_THAT(recorder->Codes(), ElementsAre(100));
    engine.ProcessMessagesWhileTreeIsFree(std::chrono::steady_clock::now() + std::chrono::hours(1));
    EXPECT_THAT(recorder->Codes(), ElementsAre(100, 101, 102));
}

// Freeing a message takes the heap's lock, which the main thread holds for much of its work: in a busy song the audio
// thread took 0.7 ms to free one block's messages.
TEST(Looper, TheAudioPassLeavesTheMessagesThatItIsDoneWithForAnotherThreadToFree)
{
    // Notes which thread destroys it. Carried by the message, it tells where the message is freed.
    struct Witness {
        explicit Witness(std::atomic<std::thread::id>& freedOn) : freedOn(freedOn) {}
        std::atomic<std::thread::id>& freedOn;
        ~Witness() { freedOn = std::this_thread::get_id(); }
    };
    std::atomic<std::thread::id> freedOn;
    DLooper engine("engine");
    engine.SetDrivenExternally(true);
    auto* target = engine.MakeChild<DNode>("target");
    {
        // Leaving this scope gives up the test's own share of the message, so that it does not
        // keep the message alive below.
        const DMessagePtr message = MakeMessage(100);
        message->SetObject("witness", std::make_shared<Witness>(freedOn));
        engine.SendMessage(target, message);
    }
    // Empties what earlier tests may have left, so that the count of 1 below is this message
    // alone.
    AudioMessageReleases::FreeKept();

    {
        const DThread audio("audio", [&] { engine.ProcessMessagesWhileTreeIsFree(); });
    }
    EXPECT_EQ(engine.QueuedMessageCount(), 0u);
    // A default id belongs to no thread: the message has left the queue but is not yet freed.
    EXPECT_EQ(freedOn.load(), std::thread::id());
    EXPECT_EQ(AudioMessageReleases::KeptCount(), 1u);

    DLooper main("main");
    main.SetDrivenExternally(true);
    // This looper has no messages of its own; processing it is what frees those that the audio
    // pass kept.
    main.ProcessMessages();
    EXPECT_EQ(freedOn.load(), std::this_thread::get_id());
    EXPECT_EQ(AudioMessageReleases::KeptCount(), 0u);
}

TEST(Looper, DetachWaitsForAHandlerOnAnotherThread)
{
    DLooper looper("looper");
    DNode* node = looper.MakeChild<DNode>("node");
    DSemaphore entered("entered");
    std::atomic<bool> returned = false;
    looper.Run();
    node->Post([&] {
        entered.Signal();
        // Goes on only when Detach has begun. The sleep then gives Detach time to return too soon,
        // before returned is set.
        const bool detaching = WaitUntil([&] { return node->IsDetaching(); });
        DThread::Sleep(20);
        returned = detaching;
    });
    entered.Wait();
    node->Detach();
    EXPECT_TRUE(returned);
}

TEST(Looper, ObserversComeAndGoWhileAnotherThreadSetsValues)
{
    struct Reader : DNode {
        using DNode::DNode;
        void TargetValueChanged(const DMessagePtr& notice) override
        {
            heard += notice->Has(".engine.position") ? 1 : 0;
        }
        std::atomic<int> heard = 0;
    };
    DLooper engine("engine"), window("window");
    auto* position = engine.MakeChild<DIntNode>("position");
    auto* status = engine.MakeChild<DStringNode>("status");
    window.Run();
    DThread audio("audio", [&] {
        while (!DThread::StopRequested()) {
            position->SetValue(position->Value() + 1);
            status->SetValue(Format("Playing bar number %d", position->Value()));
            // Slows down once the window lags by more than 100 messages, so that its queue does
            // not grow without end.
            DThread::Sleep(window.QueuedMessageCount() > 100 ? 1 : 0);
        }
    });

    for (int round = 0; round < 50; ++round) {
        auto* reader = window.MakeChild<Reader>("reader");
        position->AddObserver(reader);
        status->AddObserver(reader);
        // More than two notices heard means that they are streaming in, so the reader is destroyed
        // with more of them likely on their way. Reading the status also meets a string that the
        // other thread keeps replacing.
        ASSERT_TRUE(WaitUntil([&] { return reader->heard > 2 && !status->Value().empty(); }));
        window.DestroyChild(reader);
    }
    EXPECT_FALSE(position->HasObservers());
}

// A control is bound to a node of the engine while its panel is built, and stays bound while the panel is removed.
TEST(Looper, ANodeOfTheMainThreadIsHandledThereEvenOutsideARunningWindow)
{
    // Counts the calls made on a thread other than the one that built it. The counter and the flag
    // are atomic because the engine's thread would touch them if a call went astray.
    struct Control : MessageRecorder {
        Control() { KeepOnMainThread(); }
        void Handle(const DMessagePtr& message) override
        {
            handledElsewhere += pthread_equal(pthread_self(), mainThread) ? 0 : 1;
            MessageRecorder::Handle(message);
            DNode::Handle(message);
        }
        void TargetRemoved(DNode*) override
        {
            handledElsewhere += pthread_equal(pthread_self(), mainThread) ? 0 : 1;
            targetRemoved = true;
        }
        const pthread_t mainThread = pthread_self();
        std::atomic<int> handledElsewhere = 0;
        std::atomic<bool> targetRemoved = false;
    };
    DLooper main("app"), window("window"), unopened("unopened"), engine("engine");
    main.SetDrivenExternally(true);
    DLooper::SetMainLooper(&main);
    window.SetDrivenExternally(true);
    auto* position = engine.MakeChild<DIntNode>("position");
    engine.Run();
    Control control;
    position->AddObserver(&control);
    const auto setOnEngine = [&](int64_t value) {
        engine.Post([=] { position->SetValue(value); });
        // Once the engine's queue is done the notice has been sent, so the counts below are
        // settled.
        ASSERT_TRUE(WaitForQueue(*position));
    };

    setOnEngine(1); // Being built.
    EXPECT_EQ(main.QueuedMessageCount(), 1u);
    main.ProcessMessages();
    setOnEngine(2);
    window.AddChild(&control); // What waited goes along, so the next notice cannot overtake it.
    setOnEngine(3);
    EXPECT_EQ(main.QueuedMessageCount(), 0u);
    EXPECT_EQ(window.QueuedMessageCount(), 2u);
    window.ProcessMessages();
    window.RemoveChild(&control); // Being removed.
    setOnEngine(4);
    // This window is neither run nor driven, so 4 stays with the main looper and 5 joins it there.
    unopened.AddChild(&control);
    setOnEngine(5);
    EXPECT_EQ(main.QueuedMessageCount(), 2u);
    // From now on the window has a queue in use, and both messages move to it in order.
    unopened.SetDrivenExternally(true); // Opened.
    EXPECT_EQ(unopened.QueuedMessageCount(), 2u);
    unopened.ProcessMessages();
    unopened.RemoveChild(&control);
    const std::string path = position->Path();
    engine.Post([&] { engine.DestroyChild(position); });
    ASSERT_TRUE(WaitForQueue(engine));
    main.ProcessMessages();
    engine.StopAndJoin();

    std::vector<int64_t> values;
    for (const DMessagePtr& notice : control.Messages(kMsgValueChanged))
        values.push_back(notice->Int64Or(path, 0));
    EXPECT_THAT(values, ElementsAre(1, 2, 3, 4, 5));
    EXPECT_TRUE(control.targetRemoved);
    EXPECT_EQ(control.handledElsewhere, 0);
}

TEST(Semaphore, HoldsOneSignal)
{
    DSemaphore semaphore("semaphore");
    EXPECT_EQ(semaphore.Signal(0), DSemaphore::kSignalled);
    EXPECT_EQ(semaphore.WaitFor(1000), DSemaphore::kTimedOut);
    // Two are more than it holds, so the call fails, yet one signal is left: the first wait gets
    // it and the second times out.
    EXPECT_EQ(semaphore.Signal(2), DSemaphore::kFailed);
    EXPECT_EQ(semaphore.WaitFor(kWaitForever), DSemaphore::kSignalled);
    EXPECT_EQ(semaphore.WaitFor(1000), DSemaphore::kTimedOut);
    EXPECT_EQ(DSemaphore("given", 1).WaitFor(0), DSemaphore::kSignalled);
}

TEST(Lock, IsFreeOnlyWhenItsLastGuardIsGone)
{
    DLock lock("lock");
    // Asks from a new thread, since the one that holds the lock could take it again.
    const auto isFreeForOthers = [&] {
        bool taken = false;
        DThread("other", [&] {
            taken = lock.TryLock();
            if (taken)
                lock.Unlock();
        }).WaitForExit();
        return taken;
    };
    {
        DScopedLock outer(lock);
        {
            DScopedLock inner(lock);
        }
        EXPECT_FALSE(isFreeForOthers());
    }
    EXPECT_TRUE(isFreeForOthers());
}

} // namespace
} // namespace marrowfen::test
