#pragma once

#include "foundation/ScopeGuard.h"

#include <atomic>
#include <cstdint>

namespace marrowfen {

/// Where the open song is. Closed and Ready last; the others are busy phases that a job or a message enters and that
/// end by going back to the lasting phase they left, or to Ready once a load has begun.
enum class DSongPhase : uint8_t {
    /// No song has begun to load: there is nothing to close.
    Closed,
    Ready,
    /// A job is choosing or closing the song to make way for another: changes are not the user's.
    Replacing,
    /// A song that was asked for is on its way and then loading: commands are dropped until it has loaded.
    Opening,
    /// A job is building the song, as a recovery or an empty song does.
    Loading,
    /// A save of the working copy is running, or waiting to.
    SavingCopy,
    /// The song file is being saved.
    SavingFile,
};

const char* NameOf(DSongPhase phase);

/// The song's phase, which every move goes through. Any thread may read it and move it: each move is one atomic step,
/// and the table of MayEnter says which are allowed.
class DSongPhaseState {
public:
    /// The table of moves.
    static bool MayEnter(DSongPhase from, DSongPhase busy);

    DSongPhase Get() const { return mWord.load().now; }
    /// Replacing, Opening or Loading.
    bool IsLoading() const;
    /// A load has begun at some time, so there is a song to close.
    bool HasSong() const { return mWord.load().lasting == DSongPhase::Ready; }

    /// Enters a busy phase if the table allows it; a refusal is an answer, as when two saves meet.
    bool TryEnter(DSongPhase busy);
    /// Enters a busy phase that the table must allow: a refusal is a fault, which debug builds stop at.
    void Enter(DSongPhase busy);
    /// Goes back to the lasting phase, if the phase is still that one: a later move has taken over otherwise.
    void Leave(DSongPhase busy);
    /// A scope guard that leaves the busy phase when the scope ends.
    [[nodiscard]] auto LeaveOnExit(DSongPhase busy)
    {
        return ScopeGuard([this, busy] { Leave(busy); });
    }
    /// The load has finished: from a load phase to Ready.
    void EndLoad();
    /// The load is given up: from a load phase back to the lasting phase.
    void DropLoad();
    /// Whatever was busy has failed: from any busy phase back to the lasting phase.
    void DropAll();

private:
    /// The phase and the lasting phase that it goes back to, moved together.
    struct Word {
        DSongPhase now = DSongPhase::Closed;
        DSongPhase lasting = DSongPhase::Closed;
    };
    static_assert(std::atomic<Word>::is_always_lock_free);

    template <class Change>
    bool Update(Change change);

    std::atomic<Word> mWord;
};

} // namespace marrowfen
