/*
 * Drives a list of drum sections from the transport's notices and the intensity. Tempo and
 * position go straight to the section players, scaled by TickRate, while changes that may call for
 * other sections either run Reselect or set mStale so that the selection is made later. New
 * sections arrive as a message and are taken in under mSectionLock.
 */
#include "backing/drums/DDrummer.h"

#include "backing/BackingMessages.h"
#include "backing/DMultiRexPlayer.h"
#include "backing/PowerSwitch.h"
#include "dsp/TBuffer.h"
#include "effects/DPanLaw.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DMessageFunctor.h"
#include "foundation/parameters/DControlFloatNode.h"

namespace marrowfen {

DDrummer::DDrummer(std::string_view name, bool /*flag*/)
    : DBackupBay(name),
      mIntensity(MakeChild<DControlFloatNode>("Intensity", 1.0f, 100.0f, 50.0f, "Intensity", false, true)),
      mGain(MakeChild<DControlFloatNode>("Gain", 0.0f, 8.0f, 1.0f, "Gain")),
      mVariation(MakeChild<DControlFloatNode>("Variation", 0.0f, 1.5f, 0.2f, "Variation")),
      mPan(MakeChild<DControlFloatNode>("Pan", -1.0f, 1.0f, 0.0f, "Pan")),
      mPanLaw(DPanLaw::ForPanners()),
      mReselect(MakeRepeatingFunctionMessage(std::make_shared<DLambdaFunctor<std::function<void()>>>([this] {
          // Tested again on arrival, since the flag may have changed while the message was on its
          // way from the loader.
          if (mStale)
              Reselect();
      }))),
      mRefresh(MakeRepeatingLoaderJob([this] {
          // Runs on the loader but only sends a message, so that the selection itself is made
          // where the drummer handles its messages.
          if (mStale)
              SendMessage(this, mReselect);
      }))
{
    mGain->SetScale(ParameterScale::SplitLogarithmic);
    for (DControlFloatNode* parameter : {mIntensity, mGain, mVariation, mPan})
        parameter->AddObserver(this);

    for (int index = 0; index < kOutputCount; ++index) {
        mOutputs[index] = std::make_unique<DAudioPort>("output" + std::to_string(index), PortDirection::Export);
        AddPort(*mOutputs[index]);
    }
}

DDrummer::~DDrummer()
{
    // Jobs capture this drummer, so the one in progress must end before any member is destroyed.
    CloseLoading();
}

std::unique_ptr<DNode> DDrummer::Clone() const
{
    return nullptr;
}

int32_t DDrummer::GetIntensity() const
{
    // The fraction is dropped: 63.9 counts as 63.
    return static_cast<int32_t>(TruncateToInt64(mIntensity->GetValue()));
}

void DDrummer::Handle(const DMessagePtr& message)
{
    // Uncontended while the engine runs. While it does not, every sender handles its own messages.
    DScopedLock guard(mSectionLock);
    if (message->What() == kMsgAddSections)
        AddSections(*message);
    else
        DBackupBay::Handle(message);
}

void DDrummer::TargetValueChanged(const DMessagePtr& message)
{
    // Intensity is followed even with the power off, but transport notices are not, which is why
    // TransportRecording fetches the tempo anew.
    if (message->FindFloat(mIntensity->Path()))
        Reselect();
    if (IsPowerOn())
        HandleTransportMessage(message);
    DBackupBay::TargetValueChanged(message);
}

void DDrummer::TargetRemoved(DNode* target)
{
    // From here on GetTransport gives null, which PlayerPosition and FollowTransportTempo check
    // for.
    if (target == GetTransport())
        SetTransportPointer(nullptr);
}

// State.

void DDrummer::SetEnabled(bool enabled)
{
    DBackupBay::SetEnabled(enabled);
    for (DNode* parameter : {mIntensity, mVariation, mGain, mPan})
        parameter->SetEnabled(enabled);
}

void DDrummer::WriteMeta(const DMessagePtr& message)
{
    DBackupBay::WriteMeta(message);
    for (DNode* parameter : {mIntensity, mVariation, mGain, mPan})
        parameter->WriteMeta(message);
}

void DDrummer::ReadMeta(const DMessagePtr& message)
{
    DBackupBay::ReadMeta(message);
    for (DNode* parameter : {mIntensity, mVariation, mGain, mPan})
        parameter->ReadMeta(message);
}

void DDrummer::WriteState(const DMessagePtr& message)
{
    DBackupBay::WriteState(message);
    for (DNode* parameter : {mIntensity, mVariation, mGain})
        parameter->WriteState(message);
}

void DDrummer::ReadState(const DMessagePtr& message)
{
    DBackupBay::ReadState(message);
    for (DNode* parameter : {mIntensity, mVariation, mGain})
        parameter->ReadState(message);
}

// Following the transport.

void DDrummer::PowerChanged(bool on)
{
    DBackupBay::PowerChanged(on);
    FollowPowerSwitch(*this, on);
}

void DDrummer::TempoChanged(int64_t tempo)
{
    SetPlayerTempo(tempo);
}

void DDrummer::LengthChanged(int64_t /*bars*/)
{
    mStale = true;
}

void DDrummer::PositionChanged(int64_t /*ticks*/)
{
    // The transport may have moved on since it sent the notice, so it is asked where it is now.
    mNextPosition.reset();
    mStale = true;
    const int64_t position = PlayerPosition();
    // Only sections already running are moved; the stopped ones are left to the selection that
    // mStale asks for.
    for (const auto& section : mSections)
        if (!section->Player().IsStopped())
            section->Player().Start(position);
}

void DDrummer::TransportStopped()
{
    mPlaying = false;
    // As kNoBeat is -1, beat 0 of the next run counts as new even if beat 0 was the last one
    // handled.
    mLastBeat = kNoBeat;
    mFills.Restart();
    mNextPosition.reset();
    for (const auto& section : mSections)
        section->Player().Stop();
}

void DDrummer::TransportPlaying()
{
    // Must come before TransportRecording, since it clears mPlaying, which that call sets again.
    // Recording on its own does not flush the players.
    ReleaseSlices();
    TransportRecording();
}

void DDrummer::TransportRecording()
{
    mPlaying = true;
    // The tempo may have changed while the power was off.
    FollowTransportTempo();
    // Selecting can start players, so it follows the tempo update.
    Reselect();
}

void DDrummer::ReleaseSlices()
{
    DScopedLock guard(mSectionLock);
    mPlaying = false;
    mNextPosition.reset();
    for (const auto& section : mSections)
        section->Player().StopAndFlush();
}

void DDrummer::FollowTransportTempo()
{
    if (const DTransportNode* transport = GetTransport())
        SetPlayerTempo(transport->GetTempo());
}

void DDrummer::SetPlayerTempo(int64_t tempo)
{
    // At a TickRate of 0.5, a tempo of 100001 becomes 50000. A tempo of 1 would become 0, so the
    // players are given at least 1.
    const int64_t scaled = TruncateToInt64(static_cast<double>(tempo) * TickRate());
    for (const auto& section : mSections)
        section->Player().SetTempo(std::max<int64_t>(scaled, 1));
}

int64_t DDrummer::PlayerPosition() const
{
    const DTransportNode* transport = GetTransport();
    // At a TickRate of 2, transport tick 960 is player tick 1920. With no transport the position
    // is 0.
    return transport ? TruncateToInt64(static_cast<double>(transport->GetTickPosition()) * TickRate()) : 0;
}

} // namespace marrowfen
