/*
 * Wraps a rendered mix in a riff archive. The constructor only settles three paths; the render
 * then fills the take, and Pack writes the riff's values beside it and zips the two. The
 * destructor deletes all three files, so the archive has to be used while the object lives.
 */
#include "app/DBounce.h"

#include "app/DRiffArchive.h"
#include "app/DWorkFolder.h"
#include "foundation/DException.h"
#include "foundation/DebugLog.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/ZipFiles.h"
#include "foundation/parameters/ParameterKeys.h"
#include "riffs/recorder/LayerFiles.h"

namespace marrowfen {

namespace {

constexpr char kRiffName[] = "tmp-MixToRiff";
constexpr char kLayerTitle[] = "bounce";
constexpr double kSecondsPerMinuteInThousandths = 60000;

// Describes a riff of one layer that plays the take from its start and lasts as many bars as the
// song. The metronome and the other sources are switched off, so that they add nothing to the mix.
DMessagePtr MakeRiffValues(const SongSpan& span, const std::string& takeName)
{
    const std::string riff = std::string(".") + kRiffName;
    return MakeMessage(kMsgReadState, {{riff + ".layer0.mute", kSwitchOff},
                                       {riff + ".layer0.solo", kSwitchOff},
                                       {riff + ".layer0.title", kLayerTitle},
                                       {riff + ".recorder.layer0", takeName},
                                       {riff + ".recorder.layer0.startoffset", 0},
                                       {riff + ".recorder.layer0.title", kLayerTitle},
                                       {riff + ".transport.length", span.bars},
                                       {riff + ".transport.tempo", span.tempo},
                                       {riff + ".transport.timesignumerator", span.numerator},
                                       {riff + ".transport.timesigdenominator", span.denominator},
                                       {riff + ".metronome.power", kSwitchOff},
                                       {riff + ".drumbay.drummer.power", kSwitchOff},
                                       {riff + ".fourrex.power", kSwitchOff},
                                       {riff + ".rewire.power", kSwitchOff}});
}

} // namespace

int64_t SongSpan::Frames(float sampleRate) const
{
    // Tempo counts quarter notes whatever the denominator. For example, 8 bars of 4/4 are 32
    // quarter notes; at a tempo of 120000 each lasts half a second, which makes 16 seconds, or
    // about 705600 frames at 44100. Tempo and denominator are divided by, so neither may be zero.
    const double quarterNotes = 1.0 / static_cast<double>(denominator) * 4.0 * static_cast<double>(numerator * bars);
    const double secondsEach = 1.0 / (static_cast<double>(tempo) * (1 / kSecondsPerMinuteInThousandths));
    return static_cast<int64_t>(quarterNotes * secondsEach * sampleRate);
}

// The folder is joined to the names as it stands and must end with a separator. The values and the
// archive have fixed names, so two bounces in one folder would share them.
DBounce::DBounce(const std::string& folder, SongSpan span)
    : mSpan(span),
      mTakePath(folder + MakeTakeFilePrefix() + "MixToRiff.psf"),
      mValuesPath(folder + kRiffName + kRiffMessageExtension),
      mArchivePath(folder + kRiffName + kRiffFileExtension)
{
}

DBounce::~DBounce()
{
    // A bounce given up before Pack has fewer files, hence the test for existence. A failed
    // deletion is only logged.
    for (const std::string& path : {mTakePath, mValuesPath, mArchivePath})
        if (DPath::Exists(path) && !DPath::Delete(path))
            DebugLog("PIVANEMIXCOMPLETE: Couldn't delete the mix temp files.\n");
}

const std::string& DBounce::Pack() const
{
    // The values must be on disk before zipping, and the render must have finished the take. If
    // Pack throws, the destructor still removes whatever was written.
    WriteMessageFile(mValuesPath, MakeRiffValues(mSpan, FileNameOf(mTakePath)));
    if (!DPath::IsFile(mTakePath) || !ZipFileList({mValuesPath, mTakePath}, FolderOf(mTakePath), mArchivePath))
        throw DException("The mix could not be saved as a riff.");
    return mArchivePath;
}

} // namespace marrowfen
