/*
 * Adds tempo, beats and root note to a WAVE file as a chunk written when the file is closed.
 */
#include "audiofiles/DAcidizedWaveFile.h"

namespace marrowfen {

namespace {

constexpr uint32_t kFlagRootNote = 2;
constexpr uint32_t kFlagStretch = 4;
constexpr uint32_t kFlagDiskBased = 8;

// Written to the file byte for byte, so the order and widths of the fields are the format. The
// size of 24 leaves out the 8 bytes of id and size.
struct AcidChunk {
    char id[4] = {'a', 'c', 'i', 'd'};
    uint32_t size = 24;
    uint32_t flags;
    uint16_t rootNote;
    uint16_t reservedWord = 128;
    float reservedReal = 0;
    uint32_t beats;
    uint16_t meterDenominator = 4;
    uint16_t meterNumerator = 4;
    float tempo;
};
static_assert(sizeof(AcidChunk) == 32);

// A disk track gets 4 | 8 = 12 and never the root note flag. A loop without a root note gets 0, as
// does an unknown kind.
uint32_t FlagsOf(const LoopTags& tags)
{
    if (tags.kind == LoopTags::kDisk)
        return kFlagStretch | kFlagDiskBased;
    return tags.kind == LoopTags::kLoop && tags.hasRootNote ? kFlagRootNote : 0;
}

} // namespace

DAcidizedWaveFile::DAcidizedWaveFile(DStream* stream, float sampleRate, int sampleWidth, int channels, LoopTags tags)
    : DWaveFile(stream, sampleRate, sampleWidth, channels), mTags(std::move(tags))
{
}

// Closing must happen here: in the base destructor, mTags would be gone and this class's Finish
// out of reach.
DAcidizedWaveFile::~DAcidizedWaveFile()
{
    CloseQuietly();
}

void DAcidizedWaveFile::Finish()
{
    WriteAcidChunk();
    WriteHeader();
}

void DAcidizedWaveFile::WriteAcidChunk()
{
    const AcidChunk chunk{.flags = FlagsOf(mTags),
                          .rootNote = mTags.rootNote,
                          .beats = static_cast<uint32_t>(mTags.beats),
                          .tempo = mTags.tempo};
    WriteAll(&chunk, sizeof chunk);
}

} // namespace marrowfen
