/*
 * Drives whole songs through the switcher: riffs are posted to it, selected, recorded and placed
 * on its playlist. Requests go in as posts or messages, and the helpers settle afterwards so that
 * the next step sees their result.
 */
#include "support/riffs/SongRig.h"

#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "effects/vst/DVSTEffectBay.h"

namespace marrowfen::test {

SongRig::SongRig(int blockFrames) : RiffRig(blockFrames), switcher(Add<DRiffSwitcher>("rs"))
{
    switcher.SetReady(true);
    Add<DVSTEffectBay>("AMP").SetBypass(true);
    ConnectInput("AMP", "channel1", "channel2");
    ConnectOutput("rs", "MixLeft", "MixRight");
    RunBlocks();
}

DRiffBay& SongRig::NewRiff(const std::string& name, const Shape& shape)
{
    // Ownership is shared with the switcher, which keeps the riff alive for the returned reference
    // once this pointer has gone.
    std::shared_ptr<DRiffBay> riff = MakeRiff(name);
    switcher.PostAddRiff(riff, nullptr);
    // The riff has to be taken in by the switcher before its title, transport and backing are set.
    Settle();
    riff->SetTitle(name);
    riff->GetTransport()->SetTempo(shape.tempo);
    riff->GetTransport()->SetTimeSignature(shape.numerator, shape.denominator);
    riff->GetTransport()->SetLength(shape.bars);
    riff->GetMetronome()->SetPower(false);
    riff->GetDrummerBay()->GetDrummer()->SetPower(false);
    RunBlocks();
    Settle();
    return *riff;
}

DRiffBay& SongRig::NewSongLayers()
{
    switcher.PostAddRiff(MakeRiff(kSongLayersRiffName, true), nullptr);
    RunBlocks();
    // The length is set through the switcher's own pointer, which is there only after the blocks
    // have let it take the riff in.
    switcher.GetSongLayersRiff()->GetTransport()->SetLength(kMaximumBars);
    Settle();
    return *switcher.GetSongLayersRiff();
}

void SongRig::Record(DRiffBay& riff, const StereoSignal& take)
{
    switcher.PostSelectRiff(&riff);
    // The selection must have taken effect before the loop goes into record mode, or the take
    // could land on the riff selected before.
    Settle();
    loop.SetMode(kModeRecord);
    Process(take);
    Stop();
}

void SongRig::Insert(DRiffBay& riff, int64_t start)
{
    const int64_t length = riff.GetTransport()->LengthInSamples();
    // The edit covers exactly one pass of the riff, at its present tempo and length.
    Send(MakeMessage(kMsgAddSongEdit, {{kKeyRiff, &riff}, {kKeyEditStart, start}, {kKeyEditLength, length}}));
}

void SongRig::Arrange(std::initializer_list<DRiffBay*> riffs)
{
    // The playlist is copied anew for each riff, and Insert settles before it returns, so every
    // riff starts where the one before it ended.
    for (DRiffBay* riff : riffs)
        Insert(*riff, Playlist().End());
}

DRiffPlaylist SongRig::Playlist() const
{
    DRiffPlaylist playlist;
    // The caller gets a copy, which does not follow later edits.
    switcher.CopySongPlaylist(playlist);
    return playlist;
}

void SongRig::Send(const DMessagePtr& message)
{
    switcher.SendMessage(&switcher, message);
    Settle();
}

void SongRig::Stop()
{
    switcher.StopTransports();
    RunBlocks();
    Settle();
}

} // namespace marrowfen::test
