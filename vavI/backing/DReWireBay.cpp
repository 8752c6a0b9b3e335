/*
 * Builds the strips and outputs of a ReWire host, saves their settings, and turns transport
 * notices into the few flags that the block code reads. TargetValueChanged is the way in for
 * changes: a new strip name rebinds that strip, and transport messages are handed on only while
 * the power is on. What was missed meanwhile is caught up in PowerChanged. The loop range always
 * passes through SetLoopRange when the riff's length changes, and sCurrent decides which bay may
 * drive the mixer they all share.
 */
#include "backing/DReWireBay.h"

#include "backing/rewire/DReWireMixer.h"
#include "dsp/TBuffer.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr int kStereo = 2;
constexpr float kLargestGain = 8.0f;
constexpr float kLargestLevel = 1000000.0f;
constexpr char kSuffixLoopStart[] = ".loopstart";
constexpr char kSuffixLoopEnd[] = ".loopend";

} // namespace

void DReWireBay::OpenMixer(int maxFrames, const std::string& library)
{
    DReWireMixer::Instance().Open(maxFrames, library);
}

bool DReWireBay::CanClose()
{
    return DReWireMixer::Instance().CanClose();
}

bool DReWireBay::CloseMixer()
{
    return DReWireMixer::Instance().Close();
}

DReWireBay::DReWireBay(int outputCount, std::string_view name)
    : DBackupBay(name), mOutputs(std::max(outputCount, kStereo))
{
    // MixStrip writes to outputs 0 and 1, so there are at least two, whatever count was asked for.
    for (size_t index = 0; index < mOutputs.size(); ++index) {
        mOutputs[index].port = std::make_unique<DAudioPort>("output" + std::to_string(index), PortDirection::Export);
        AddPort(*mOutputs[index].port);
    }
    for (int index = 0; index < kStripCount; ++index)
        mStrips[index] = MakeStrip(index);
    // This must wait until every strip is made, for it goes through all the name nodes, which are
    // null before that. The names are observed only afterwards.
    OfferFreeDevices();
    for (const Strip& strip : mStrips)
        strip.name->AddObserver(this);
}

DReWireBay::~DReWireBay()
{
    const DReWireBay* self = this;
    // Gives up the devices only if this bay still has them; a bay that has taken over since then
    // stays current.
    sCurrent.compare_exchange_strong(self, nullptr);
}

DReWireBay::Strip DReWireBay::MakeStrip(int index)
{
    const std::string number = std::to_string(index + 1);
    const std::vector<std::string> devices = DReWireMixer::Instance().DeviceNames();
    const auto makeMeter = [&](const std::string& name) {
        return MakeChild<DControlFloatNode>(name + number, 0.0f, kLargestLevel, 0.0f, "value", /*usePool=*/true,
                                            /*alwaysNotify=*/true);
    };

    // A strip starts on the device of its own index. With two devices, strips 3 and 4 get an empty
    // name and the indices 2 and 3, and DriveDevices visits no more strips than the mixer has
    // devices.
    const Strip strip{MakeChild<DControlFloatNode>("Gain" + number, 0.0f, kLargestGain, 1.0f, "Gain"),
                      {makeMeter("meterleft"), makeMeter("meterright")},
                      MakeChild<DControlStringNode>("name" + number, index < std::ssize(devices) ? devices[index] : ""),
                      index};
    strip.gain->SetScale(ParameterScale::SplitLogarithmic);
    return strip;
}

bool DReWireBay::IsBound(int device) const
{
    return std::any_of(mStrips.begin(), mStrips.end(), [device](const Strip& strip) { return strip.device == device; });
}

void DReWireBay::BindStrip(Strip& strip, const std::string& deviceName)
{
    const std::vector<std::string> devices = DReWireMixer::Instance().DeviceNames();
    // A name that no device has leaves the old binding in place. If two devices share a name, the
    // later one is taken.
    for (int device = 0; device < std::ssize(devices); ++device)
        if (devices[device] == deviceName)
            strip.device = device;
    OfferFreeDevices();
}

void DReWireBay::OfferFreeDevices()
{
    const std::vector<std::string> devices = DReWireMixer::Instance().DeviceNames();
    for (const Strip& strip : mStrips) {
        // The strip's own name comes first, because its device is bound and would otherwise be
        // left out. With devices A to F and the strips on A to D, the first strip offers A, F, E.
        std::vector<std::string> choices{strip.name->GetValue()};
        for (int device = static_cast<int>(devices.size()) - 1; device >= 0; --device)
            if (!IsBound(device))
                choices.push_back(devices[device]);
        strip.name->SetChoices(choices);
    }
}

void DReWireBay::SetEnabled(bool enabled)
{
    DBackupBay::SetEnabled(enabled);
    for (const Strip& strip : mStrips)
        strip.gain->SetEnabled(enabled);
}

void DReWireBay::WriteMeta(const DMessagePtr& message)
{
    DBackupBay::WriteMeta(message);
    WriteLoopRange(*message);
    for (const Strip& strip : mStrips)
        strip.gain->WriteMeta(message);
}

void DReWireBay::ReadMeta(const DMessagePtr& message)
{
    DBackupBay::ReadMeta(message);
    ReadLoopRange(*message);
    for (const Strip& strip : mStrips)
        strip.gain->ReadMeta(message);
}

void DReWireBay::WriteState(const DMessagePtr& message)
{
    DBackupBay::WriteState(message);
    WriteLoopRange(*message);
    for (const Strip& strip : mStrips)
        strip.gain->WriteState(message);
}

void DReWireBay::ReadState(const DMessagePtr& message)
{
    DBackupBay::ReadState(message);
    ReadLoopRange(*message);
    for (const Strip& strip : mStrips)
        strip.gain->ReadState(message);
}

void DReWireBay::WriteLoopRange(DMessage& message) const
{
    message.SetInt64(Path() + kSuffixLoopStart, mLoopStart);
    message.SetInt64(Path() + kSuffixLoopEnd, mLoopEnd);
}

// A missing key keeps the present value. A stored 3000000000 becomes 2147483647, so that
// DescribeBlock can narrow both ends to 32 bits.
void DReWireBay::ReadLoopRange(const DMessage& message)
{
    // The devices' time line has 32 bits.
    mLoopStart = std::clamp<int64_t>(message.Int64Or(Path() + kSuffixLoopStart, mLoopStart), 0, INT32_MAX);
    mLoopEnd = std::clamp<int64_t>(message.Int64Or(Path() + kSuffixLoopEnd, mLoopEnd), 0, INT32_MAX);
}

void DReWireBay::TargetRemoved(DNode* target)
{
    // Without a transport RiffTicks gives 0 and Process publishes empty blocks, so nothing reaches
    // for the removed node.
    if (target == GetTransport())
        SetTransportPointer(nullptr);
}

void DReWireBay::TargetValueChanged(const DMessagePtr& message)
{
    // Names are looked at whether or not the power is on, so a strip can be rebound while the bay
    // is off.
    for (Strip& strip : mStrips)
        if (const std::string* deviceName = message->PeekString(strip.name->Path()))
            BindStrip(strip, *deviceName);
    if (IsPowerOn())
        HandleTransportMessage(message);
    DBackupBay::TargetValueChanged(message);
}

void DReWireBay::Init(const DMessagePtr& message)
{
    DReWireBay::Release();
    const auto settings = DEngineSettings::From(message);
    for (Output& output : mOutputs) {
        output.buffer = TDSP::TBuffer::Create(settings.maxFrames, settings.sampleRate, "rewire");
        output.stripWork = TDSP::TBuffer::Create(settings.maxFrames, settings.sampleRate, "rewiretemp");
    }

    DReWireMixer& mixer = DReWireMixer::Instance();
    mixer.Reserve(settings.maxFrames);
    if (!mixer.IsAvailable())
        SetPower(false);

    mPlaying = false;
    // The range goes back to the start of the time line, so a saved range has to be read after
    // Init to last.
    mLoopStart = 0;
    mLoopEnd = RiffTicks();
    sCurrent = this;
}

void DReWireBay::Release()
{
    for (Output& output : mOutputs) {
        // The port holds a bare pointer to the buffer, and must let go of it before the buffer is
        // destroyed.
        output.port->SetBuffer(nullptr, 0);
        output.buffer.reset();
        output.stripWork.reset();
    }
}

int64_t DReWireBay::RiffTicks() const
{
    const DTransportNode* transport = GetTransport();
    return transport ? transport->LengthInTicks() : 0;
}

void DReWireBay::PowerChanged(bool on)
{
    DBackupBay::PowerChanged(on);
    if (!on)
        return TransportStopped();
    if (!DReWireMixer::Instance().IsAvailable())
        return SetPower(false);

    // The riff's length may have changed unheard, while the power was off.
    SetLoopRange(mLoopStart, mLoopStart + RiffTicks());
    // No transport message was handled while the power was off, so a transport that is already
    // running has to be noticed here.
    if (const DTransportNode* transport = GetTransport(); transport && !transport->ModeIs(kModeStop))
        TransportPlaying();
}

void DReWireBay::LengthChanged(int64_t /*bars*/)
{
    // Only the end differs here, so the start stays. With a start of 1000 and a length grown from
    // 3840 to 7680, the end moves from 4840 to 8680.
    SetLoopRange(mLoopStart, mLoopStart + RiffTicks());
}

void DReWireBay::TimeSignatureChanged(int64_t /*numerator*/, int64_t /*denominator*/)
{
    SetLoopRange(mLoopStart, mLoopStart + RiffTicks());
}

void DReWireBay::PositionChanged(int64_t /*ticks*/)
{
    mPositionChanged = true;
}

void DReWireBay::TransportStopped()
{
    mPlaying = false;
    // At 0 the test for a step backwards in DescribeBlock cannot succeed, so the next start is not
    // taken for one.
    mNextPosition = 0;
}

void DReWireBay::TransportPlaying()
{
    sCurrent = this;
    mPositionChanged = true;
    mPlaying = true;
}

void DReWireBay::TransportRecording()
{
    // A bay that already drives the devices goes on without a jump when recording begins. One that
    // takes them over has to send them to its own position first.
    if (sCurrent.exchange(this) != this)
        mPositionChanged = true;
    mPlaying = true;
}

} // namespace marrowfen
