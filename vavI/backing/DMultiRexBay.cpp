/*
 * Plays a row of loop slots in time with the transport and mixes them to a left and a right port.
 * OpenRex prepares a player and posts its installation into the slot; Process then renders the
 * installed players into two work buffers for the ticks that the block covers. Transport messages
 * set the players' tempo and start or stop them. Saved riffs come back through ReadMeta or
 * ReadState, which both lead to RestoreSlot.
 */
#include "backing/DMultiRexBay.h"

#include "backing/BackingMessages.h"
#include "backing/DBlockTicks.h"
#include "backing/DMultiRexPlayer.h"
#include "backing/PowerSwitch.h"
#include "dsp/TBuffer.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DException.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "foundation/parameters/DControlFloatNode.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr char kEmptySlot[] = "none";
constexpr float kLargestGain = 8.0f;

// A slice that starts this close to the end of a riff that does not loop belongs to a pass that never comes.
constexpr int64_t kShortestLastBlock = 200;

void Show(DControlStringNode& node, const std::string& text)
{
    node.SetChoices({text});
    node.SetValue(text);
}

/// Riffs travel between systems, and some write their paths with backslashes.
std::string WithForwardSlashes(std::string path)
{
    // A path such as loops\beat becomes loops/beat. One that starts with a slash is left alone, as
    // a backslash can be part of a file name there.
    if (!path.starts_with('/'))
        std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool NamesNoFile(const std::string& path)
{
    // An empty slot is saved under the placeholder text, so that text counts as no file too.
    return path.empty() || path == kEmptySlot;
}

} // namespace

DMultiRexBay::DMultiRexBay(int slotCount, std::string_view name) : DBackupBay(name)
{
    AddPort(mLeft);
    AddPort(mRight);
    for (int index = 0; index < slotCount; ++index) {
        const std::string number = std::to_string(index);
        Slot slot{MakeChild<DControlFloatNode>("gain" + number, 0.0f, kLargestGain, 1.0f, "Gain"),
                  MakeChild<DControlFloatNode>("pan" + number, -1.0f, 1.0f, 0.0f, "Pan"),
                  MakeChild<DControlStringNode>("path" + number, kEmptySlot),
                  MakeChild<DControlStringNode>("rexname" + number, kEmptySlot)};
        slot.gain->SetScale(ParameterScale::SplitLogarithmic);
        slot.path->SetChoices({kEmptySlot});
        slot.name->SetChoices({kEmptySlot});
        // Slots are added here only. Posted closures hold references to them, so mSlots must not
        // grow or shrink later.
        mSlots.push_back(std::move(slot));
    }
}

DMultiRexBay::~DMultiRexBay() = default;

DMultiRexBay::Slot& DMultiRexBay::SlotAt(int slot)
{
    // With four slots, 0 to 3 pass. OpenRex and ClearRex call this first, so a bad number changes
    // nothing.
    if (slot < 0 || slot >= std::ssize(mSlots))
        throw DException("There is no loop slot " + std::to_string(slot) + ".");
    return mSlots[slot];
}

void DMultiRexBay::OpenRex(int slotNumber, const std::string& path)
{
    Slot& slot = SlotAt(slotNumber);
    // The player is created and its load requested before anything is posted, so an exception from
    // either leaves the slot as it was.
    std::unique_ptr<DMultiRexPlayer> player = DMultiRexPlayer::Create(path, 0);
    if (!player)
        return ClearRex(slotNumber);

    player->RequestLoad(nullptr);
    Post([this, &slot, player = std::move(player)]() mutable { InstallPlayer(slot, std::move(player)); });
    Show(*slot.name, BaseNameOf(path));
    Show(*slot.path, path);
}

void DMultiRexBay::ClearRex(int slotNumber)
{
    Slot& slot = SlotAt(slotNumber);
    Post([this, &slot] { RemovePlayer(slot); });
    Show(*slot.name, kEmptySlot);
    Show(*slot.path, kEmptySlot);
}

void DMultiRexBay::InstallPlayer(Slot& slot, std::unique_ptr<DMultiRexPlayer> player)
{
    RemovePlayer(slot);
    slot.player = std::move(player);
    if (const DTransportNode* transport = GetTransport()) {
        slot.player->SetTempo(transport->GetTempo());
        // A loop that arrives while the riff plays joins at the current position instead of
        // waiting for the next start.
        if (mPlaying)
            slot.player->Start(transport->GetTickPosition());
    }
}

void DMultiRexBay::RemovePlayer(Slot& slot)
{
    // The slot may be empty, as it is when its first loop is installed; a null pointer is passed
    // on then.
    DMultiRexPlayer::Release(std::move(slot.player));
}

void DMultiRexBay::ForEachPlayer(const std::function<void(DMultiRexPlayer&)>& visit)
{
    for (const Slot& slot : mSlots)
        if (slot.player)
            visit(*slot.player);
}

void DMultiRexBay::ForEachSavedNode(const std::function<void(DNode&)>& visit)
{
    // The name is left out, because OpenRex derives it from the path.
    for (const Slot& slot : mSlots) {
        visit(*slot.path);
        visit(*slot.pan);
        visit(*slot.gain);
    }
}

void DMultiRexBay::SetEnabled(bool enabled)
{
    ForEachSavedNode([&](DNode& node) { node.SetEnabled(enabled); });
    DBackupBay::SetEnabled(enabled);
}

void DMultiRexBay::WriteMeta(const DMessagePtr& message)
{
    ForEachSavedNode([&](DNode& node) { node.WriteMeta(message); });
    DBackupBay::WriteMeta(message);
}

void DMultiRexBay::WriteState(const DMessagePtr& message)
{
    ForEachSavedNode([&](DNode& node) { node.WriteState(message); });
    DBackupBay::WriteState(message);
}

void DMultiRexBay::ReadMeta(const DMessagePtr& message)
{
    ForEachSavedNode([&](DNode& node) { node.ReadMeta(message); });
    for (int slot = 0; slot < std::ssize(mSlots); ++slot) {
        // The key is the node's own path. A message without it leaves the slot's player alone.
        const std::string* saved = message->PeekString(mSlots[slot].path->Path());
        if (!saved)
            continue;
        const std::string path = WithForwardSlashes(*saved);
        if (NamesNoFile(path) || DPath::Exists(path))
            RestoreSlot(slot, path);
        else
            ReportMissing(slot, path);
    }
    DBackupBay::ReadMeta(message);
}

void DMultiRexBay::ReadState(const DMessagePtr& message)
{
    // Unlike ReadMeta, this takes the path as it stands and does not report a missing file to the
    // application; a failure to open ends in RestoreSlot.
    ForEachSavedNode([&](DNode& node) { node.ReadState(message); });
    for (int slot = 0; slot < std::ssize(mSlots); ++slot)
        if (const std::string* saved = message->PeekString(mSlots[slot].path->Path()))
            RestoreSlot(slot, *saved);
    DBackupBay::ReadState(message);
}

void DMultiRexBay::RestoreSlot(int slot, const std::string& path)
{
    if (NamesNoFile(path))
        return ClearRex(slot);

    // One bad loop must not keep the rest of the riff from loading. Its path stays, for the day the file is mended.
    try {
        OpenRex(slot, path);
    } catch (const DException& error) {
        ClearRex(slot);
        // Has to follow ClearRex, which overwrites the path with the placeholder.
        Show(*mSlots[slot].path, path);
        DException::Report(DException("Error opening file : " + path + "\n" + error.Message()));
    }
}

void DMultiRexBay::ReportMissing(int slot, const std::string& path)
{
    SendMessageTo(kPathApp,
                  MakeMessage(kMsgRexFileMissing, {{kKeyRexBay, this}, {kKeyPath, path}, {kKeyRexSlot, slot}}));
}

void DMultiRexBay::TargetRemoved(DNode* target)
{
    // The transport node is going away, and Process must not find a pointer to it.
    if (target == GetTransport())
        SetTransportPointer(nullptr);
}

void DMultiRexBay::TargetValueChanged(const DMessagePtr& message)
{
    // With the power off, transport messages are not acted on, so the players' tempo and mPlaying
    // can fall behind until TransportPlaying runs.
    if (IsPowerOn())
        HandleTransportMessage(message);
    DBackupBay::TargetValueChanged(message);
}

void DMultiRexBay::Init(const DMessagePtr& message)
{
    // The qualified name calls this class's version even if a derived class overrides it. The
    // ports let go of the old buffers before new ones replace them.
    DMultiRexBay::Release();
    const auto settings = DEngineSettings::From(message);
    mLeftWork = TDSP::TBuffer::Create(settings.maxFrames, settings.sampleRate, "tempL");
    mRightWork = TDSP::TBuffer::Create(settings.maxFrames, settings.sampleRate, "tempR");
}

void DMultiRexBay::Release()
{
    // The ports are detached first, so that they never point at a freed buffer.
    mLeft.SetBuffer(nullptr, 0);
    mRight.SetBuffer(nullptr, 0);
    mLeftWork.reset();
    mRightWork.reset();
}

void DMultiRexBay::Process()
{
    const DTransportNode* transport = GetTransport();
    // There is nothing to render without a transport, before Init or when the left port is not
    // requested. The right port follows the left one's request.
    const int frames = transport && mLeftWork && mLeft.IsRequested() ? mLeft.RequestedFrames() : 0;
    mLeft.SetBuffer(mLeftWork.get(), frames);
    mRight.SetBuffer(mRightWork.get(), frames);
    if (frames == 0)
        return;

    DBlockTicks block = DBlockTicks::Of(*transport, frames);
    if (!transport->IsLoopOn())
        CutAtRiffEnd(*transport, block);

    // The players render as many frames as the buffers hold, and a block may be shorter than the tree was set up for.
    mLeftWork->SetLength(static_cast<unsigned>(frames));
    mRightWork->SetLength(static_cast<unsigned>(frames));
    // Cleared once, ahead of the loop, because all players are given the same pair. Without a
    // player the block is silent.
    mLeftWork->Clear();
    mRightWork->Clear();
    for (const Slot& slot : mSlots) {
        if (!slot.player)
            continue;
        const float gain = slot.gain->GetValue();
        const float pan = slot.pan->GetNormal();
        // The two gains always add up to the slot's gain: a gain of 2 with a normal pan of 0.25
        // gives 1.5 on the left and 0.5 on the right.
        slot.player->Render(*mLeftWork, *mRightWork, block.count, gain * (1 - pan), gain * pan, block.phase);
    }
}

bool DMultiRexBay::StandsSilent() const
{
    // Only the presence of players counts, so a bay with a stopped loop does not stand silent.
    return std::ranges::none_of(mSlots, [](const Slot& slot) { return slot.player != nullptr; });
}

void DMultiRexBay::OnSuspend()
{
    mLeft.SetBuffer(mLeftWork.get(), 0);
    mRight.SetBuffer(mRightWork.get(), 0);
}

void DMultiRexBay::CutAtRiffEnd(const DTransportNode& transport, DBlockTicks& block)
{
    const int64_t ticksLeft = transport.LengthInTicks() - block.position;
    // The count widens to 64 bits for this comparison, so a position past the end, with ticksLeft
    // below zero, goes on to the stop below.
    if (ticksLeft >= block.count)
        return;
    // In a riff of 3840 ticks, a block of 512 at 3500 is cut to 340. At 3700 only 140 are left, so
    // the players stop and the block covers no ticks.
    if (ticksLeft < kShortestLastBlock) {
        TransportStopped();
        block.count = 0;
    } else {
        block.count = static_cast<uint32_t>(ticksLeft);
    }
}

void DMultiRexBay::PowerChanged(bool on)
{
    DBackupBay::PowerChanged(on);
    FollowPowerSwitch(*this, on);
}

void DMultiRexBay::TempoChanged(int64_t tempo)
{
    ForEachPlayer([tempo](DMultiRexPlayer& player) { player.SetTempo(tempo); });
}

void DMultiRexBay::PositionChanged(int64_t ticks)
{
    const DTransportNode* transport = GetTransport();
    // A move while the transport is stopped needs no action, because TransportPlaying starts the
    // players from the transport's position.
    if (transport && !transport->ModeIs(kModeStop))
        ForEachPlayer([ticks](DMultiRexPlayer& player) { player.Start(ticks); });
}

void DMultiRexBay::TransportPlaying()
{
    const DTransportNode* transport = GetTransport();
    if (!transport)
        return;

    // Also read by InstallPlayer, for loops that are installed after this start.
    mPlaying = true;
    // The tempo may have changed unheard, while the power was off.
    TempoChanged(transport->GetTempo());
    ForEachPlayer([transport](DMultiRexPlayer& player) {
        // Players may still be running from an earlier start, so they are stopped and flushed
        // before they begin at the new position.
        player.StopAndFlush();
        player.Start(transport->GetTickPosition());
    });
}

void DMultiRexBay::TransportStopped()
{
    // Reset as well when Process reaches the riff's end, so a loop installed after that stays
    // stopped until the next start.
    mPlaying = false;
    ForEachPlayer([](DMultiRexPlayer& player) { player.Stop(); });
}

} // namespace marrowfen
