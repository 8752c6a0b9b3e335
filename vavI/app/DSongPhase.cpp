#include "app/DSongPhase.h"

#include "foundation/ContractChecks.h"

#include <optional>
#include <string>

namespace marrowfen {
namespace {

bool IsLoadPhase(DSongPhase phase)
{
    return phase == DSongPhase::Replacing || phase == DSongPhase::Opening || phase == DSongPhase::Loading;
}

bool IsLasting(DSongPhase phase)
{
    return phase == DSongPhase::Closed || phase == DSongPhase::Ready;
}

} // namespace

const char* NameOf(DSongPhase phase)
{
    switch (phase) {
    case DSongPhase::Closed:
        return "closed";
    case DSongPhase::Ready:
        return "ready";
    case DSongPhase::Replacing:
        return "replacing";
    case DSongPhase::Opening:
        return "opening";
    case DSongPhase::Loading:
        return "loading";
    case DSongPhase::SavingCopy:
        return "saving the working copy";
    case DSongPhase::SavingFile:
        return "saving the file";
    }
    return "?";
}

bool DSongPhaseState::MayEnter(DSongPhase from, DSongPhase busy)
{
    switch (busy) {
    case DSongPhase::Closed:
    case DSongPhase::Ready:
        // Only the end of a busy phase reaches these.
        return false;
    case DSongPhase::Replacing:
    case DSongPhase::Opening:
    case DSongPhase::Loading:
        // A load takes over from anything: a save gives way, as when saving a shared song's file reopens it, or a
        // waiting working copy's job finds the song gone.
        return true;
    case DSongPhase::SavingCopy:
        // One save at a time, and none of a song that is not all there.
        return IsLasting(from);
    case DSongPhase::SavingFile:
        // The musician who stops and saves at once always meets a save of the working copy.
        return from == DSongPhase::Ready || from == DSongPhase::SavingCopy;
    }
    return false;
}

bool DSongPhaseState::IsLoading() const
{
    return IsLoadPhase(Get());
}

/// Applies the change as one step; a change that gives nothing leaves the phase alone.
template <class Change>
bool DSongPhaseState::Update(Change change)
{
    Word word = mWord.load();
    std::optional<Word> next;
    do {
        next = change(word);
        if (!next)
            return false;
    } while (!mWord.compare_exchange_weak(word, *next));
    return true;
}

bool DSongPhaseState::TryEnter(DSongPhase busy)
{
    return Update([busy](Word word) -> std::optional<Word> {
        if (!MayEnter(word.now, busy))
            return std::nullopt;
        // Once a song begins to load there is one to close, whatever becomes of the load.
        const DSongPhase lasting = busy == DSongPhase::Loading ? DSongPhase::Ready : word.lasting;
        // A song that was asked for stays Opening while it loads, so that commands wait for it.
        const DSongPhase now = busy == DSongPhase::Loading && word.now == DSongPhase::Opening ? word.now : busy;
        return Word{now, lasting};
    });
}

void DSongPhaseState::Enter(DSongPhase busy)
{
    if (TryEnter(busy))
        return;
    BreakContract(std::string("the song's phase refused ") + NameOf(busy) + " while " + NameOf(Get()));
}

void DSongPhaseState::Leave(DSongPhase busy)
{
    Update([busy](Word word) -> std::optional<Word> {
        if (word.now != busy)
            return std::nullopt;
        return Word{word.lasting, word.lasting};
    });
}

void DSongPhaseState::EndLoad()
{
    Update([](Word word) -> std::optional<Word> {
        if (!IsLoadPhase(word.now))
            return std::nullopt;
        return Word{DSongPhase::Ready, DSongPhase::Ready};
    });
}

void DSongPhaseState::DropLoad()
{
    Update([](Word word) -> std::optional<Word> {
        if (!IsLoadPhase(word.now))
            return std::nullopt;
        return Word{word.lasting, word.lasting};
    });
}

void DSongPhaseState::DropAll()
{
    Update([](Word word) -> std::optional<Word> {
        if (IsLasting(word.now))
            return std::nullopt;
        return Word{word.lasting, word.lasting};
    });
}

} // namespace marrowfen
