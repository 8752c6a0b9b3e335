#include "backing/rex/RexErrors.h"

#include "foundation/DException.h"
#include "foundation/DebugLog.h"

namespace marrowfen {

namespace {

constexpr char kUpgrade[] = "Please upgrade rex.dll";

struct ErrorText {
    RexResult result;
    const char* logged;
    /// Null where it is the same.
    const char* thrown = nullptr;
};

constexpr ErrorText kErrorTexts[] = {
    {RexResult::NotEnoughMemoryForDLL, "REXError: NotEnoughMemoryForDLL", kUpgrade},
    {RexResult::UnableToLoadDLL, "REXError: UnableToLoadDLL", kUpgrade},
    {RexResult::DLLTooOld, "REXError: DLLTooOld", kUpgrade},
    {RexResult::DLLNotFound, "REXError: DLLNotFound", kUpgrade},
    {RexResult::APITooOld, "REXError: APITooOld", kUpgrade},
    {RexResult::OutOfMemory, "REXError: OutOfMemory", "REXError: Out of memory"},
    {RexResult::FileCorrupt, "REXError: FileCorrupt"},
    {RexResult::REX2FileTooNew, "REXError: REX2FileTooNew", kUpgrade},
    {RexResult::FileNeedsNewerDLL, "REXError: DLLTooOld", kUpgrade},
    {RexResult::OSVersionNotSupported, "REXError: OSVersionNotSupported", kUpgrade},
    {RexResult::DLLNotLoaded, "REXError: DLLNotLoaded"},
    {RexResult::DLLAlreadyLoaded, "REXError: DLLAlreadyLoaded"},
    {RexResult::InvalidHandle, "REXError: InvalidHandle"},
    {RexResult::InvalidSize, "REXError: InvalidSize"},
    {RexResult::InvalidArgument, "REXError: InvalidArgument"},
    {RexResult::InvalidSlice, "REXError: InvalidSlice"},
    {RexResult::InvalidSampleRate, "REXError: InvalidSampleRate"},
    {RexResult::BufferTooSmall, "REXError: BufferTooSmall"},
    {RexResult::IsBeingPreviewed, "REXError: IsBeingPreviewed"},
    {RexResult::NotBeingPreviewed, "REXError: NotBeingPreviewed"},
    {RexResult::InvalidTempo, "REXError: InvalidTempo"},
};

} // namespace

void CheckREXError(RexResult result)
{
    if (result == RexResult::NoError)
        return;
    for (const ErrorText& text : kErrorTexts) {
        if (text.result == result) {
            DebugLog("%s\n", text.logged);
            throw DException(text.thrown ? text.thrown : text.logged);
        }
    }
    throw DException("REXError: Unknown");
}

} // namespace marrowfen
