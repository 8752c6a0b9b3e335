/*
 * Checks the state machine that decides which job may work on the song, first against a full table
 * of moves and then through sequences of jobs that overlap, fail or end late. PutIn brings a fresh
 * state into the phase a test starts from. Two things are followed throughout: the busy phase of
 * the moment, and whether a song exists, which decides if an ended job falls back to Ready or to
 * Closed. The last tests cover saves that start on several threads and a refused move that stops a
 * debug build.
 */
#include "app/DSongPhase.h"

#include "foundation/ContractChecks.h"

#include <gmock/gmock.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace marrowfen::test {
namespace {

using enum DSongPhase;

constexpr std::array kPhases{Closed, Ready, Replacing, Opening, Loading, SavingCopy, SavingFile};

/// A song that has loaded once and is now in `phase`.
void PutIn(DSongPhaseState& state, DSongPhase phase)
{
    // A fresh state is already Closed. Every other phase is reached through a finished load,
    // because SavingFile, for one, is refused without a song.
    if (phase == Closed)
        return;
    state.Enter(Loading);
    state.EndLoad();
    if (phase != Ready)
        state.Enter(phase);
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_EQ(state.Get(), phase);
}

// One row of the table: whether a job may begin `busy` while the song is in `from`.
struct Move {
    DSongPhase from;
    DSongPhase busy;
    bool allowed;
};

// Every move into a busy phase; nothing enters Closed or Ready but by ending.
constexpr Move kMoves[] = {
    {Closed, Replacing, true},       {Closed, Opening, true},         {Closed, Loading, true},
    {Closed, SavingCopy, true},      {Closed, SavingFile, false},     {Ready, Replacing, true},
    {Ready, Opening, true},          {Ready, Loading, true},          {Ready, SavingCopy, true},
    {Ready, SavingFile, true},       {Replacing, Replacing, true},    {Replacing, Opening, true},
    {Replacing, Loading, true},      {Replacing, SavingCopy, false},  {Replacing, SavingFile, false},
    {Opening, Replacing, true},      {Opening, Opening, true},        {Opening, Loading, true},
    {Opening, SavingCopy, false},    {Opening, SavingFile, false},    {Loading, Replacing, true},
    {Loading, Opening, true},        {Loading, Loading, true},        {Loading, SavingCopy, false},
    {Loading, SavingFile, false},    {SavingCopy, Replacing, true},   {SavingCopy, Opening, true},
    {SavingCopy, Loading, true},     {SavingCopy, SavingCopy, false}, {SavingCopy, SavingFile, true},
    {SavingFile, Replacing, true},   {SavingFile, Opening, true},     {SavingFile, Loading, true},
    {SavingFile, SavingCopy, false}, {SavingFile, SavingFile, false},
};

TEST(SongPhase, TheTableAllowsTheseMovesAndRefusesTheRest)
{
    for (const Move& move : kMoves) {
        SCOPED_TRACE(std::string(NameOf(move.from)) + " to " + NameOf(move.busy));
        // The rule is asked on its own and then through a real state, so the two cannot drift
        // apart. A refused move must also leave the phase as it was.
        EXPECT_EQ(DSongPhaseState::MayEnter(move.from, move.busy), move.allowed);
        DSongPhaseState state;
        PutIn(state, move.from);
        EXPECT_EQ(state.TryEnter(move.busy), move.allowed);
        // A song that was asked for stays Opening while it loads, so that commands still wait.
        const DSongPhase expected = !move.allowed                                  ? move.from
                                    : move.from == Opening && move.busy == Loading ? Opening
                                                                                   : move.busy;
        EXPECT_EQ(state.Get(), expected);
    }
    for (const DSongPhase from : kPhases) {
        EXPECT_FALSE(DSongPhaseState::MayEnter(from, Closed));
        EXPECT_FALSE(DSongPhaseState::MayEnter(from, Ready));
    }
}

TEST(SongPhase, EndingGoesBackToTheLastingPhaseUnlessALaterMoveHasTakenOver)
{
    DSongPhaseState state;
    // A copy may be saved while Closed. That alone does not make a song, so leaving goes back to
    // Closed rather than to Ready.
    state.Enter(SavingCopy);
    state.Leave(SavingCopy);
    EXPECT_EQ(state.Get(), Closed) << "a save before the first song leaves nothing to close";
    EXPECT_FALSE(state.HasSong());

    PutIn(state, Ready);
    state.Enter(SavingFile);
    state.Enter(Opening);
    // A job can end only its own phase. The phase is Opening by now, so this late end of the save
    // changes nothing.
    state.Leave(SavingFile);
    EXPECT_EQ(state.Get(), Opening) << "the save that reopened the song ended after the open began";
    state.EndLoad();
    EXPECT_EQ(state.Get(), Ready);

    state.Enter(Replacing);
    // Leaving Opening has no effect while Replacing, but the end of a load does end Replacing.
    state.Leave(Opening);
    state.EndLoad();
    EXPECT_EQ(state.Get(), Ready);
    state.EndLoad();
    state.DropLoad();
    EXPECT_EQ(state.Get(), Ready) << "nothing was loading";
}

TEST(SongPhase, ASongExistsOnceItsLoadHasBegunWhateverBecomesOfTheLoad)
{
    struct Case {
        bool loadBegins;
        // A pointer to the method that ends the load, so that one loop can run all the endings.
        void (DSongPhaseState::*end)();
        bool hasSong;
    };
    const Case cases[] = {
        {false, &DSongPhaseState::DropLoad, false}, {false, &DSongPhaseState::DropAll, false},
        {true, &DSongPhaseState::DropLoad, true},   {true, &DSongPhaseState::DropAll, true},
        {true, &DSongPhaseState::EndLoad, true},
    };
    for (const Case& test : cases) {
        DSongPhaseState state;
        state.Enter(Replacing);
        state.Enter(Opening);
        // The phase stays Opening either way. What this step changes is that a song now exists, so
        // even a dropped load ends in Ready instead of Closed.
        if (test.loadBegins)
            state.Enter(Loading);
        EXPECT_TRUE(state.IsLoading());
        (state.*test.end)();
        EXPECT_EQ(state.HasSong(), test.hasSong);
        EXPECT_EQ(state.Get(), test.hasSong ? Ready : Closed);
    }
}

TEST(SongPhase, AFailedJobLeavesAnyBusyPhase)
{
    for (const DSongPhase busy : {Replacing, Opening, Loading, SavingCopy, SavingFile}) {
        DSongPhaseState state;
        PutIn(state, busy);
        // Unlike Leave, this needs no phase named, so one call serves for a failure in any job.
        state.DropAll();
        EXPECT_EQ(state.Get(), Ready) << NameOf(busy);
    }
}

TEST(SongPhase, OfSavesThatStartAtOnceOneGoesAhead)
{
    DSongPhaseState state;
    PutIn(state, Ready);
    std::atomic<int> started = 0;
    std::vector<std::jthread> threads;
    // SavingCopy refuses a second SavingCopy, so only the first thread to get through adds one. A
    // check and a change made in separate steps could let two in.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { started += state.TryEnter(SavingCopy) ? 1 : 0; });
    // Destroying the threads joins them. The count is final only after that.
    threads.clear();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(state.Get(), SavingCopy);
}

TEST(SongPhaseDeathTest, ARefusedMoveThatMustNotBeStopsADebugBuild)
{
    if (!kChecksContracts)
        GTEST_SKIP() << "only debug builds stop";
    // The statement runs in a process of its own, which is expected to die. Enter is for moves
    // that must succeed; TryEnter would only return false.
    EXPECT_DEATH(
        {
            DSongPhaseState state;
            state.Enter(SavingFile);
        },
        "refused saving the file while closed");
}

} // namespace
} // namespace marrowfen::test
