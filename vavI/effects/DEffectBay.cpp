#include "effects/DEffectBay.h"

#include "effects/DEffectNubBay.h"
#include "effects/EffectsMessages.h"
#include "engine/DControlBay.h"
#include "engine/DDriverBay.h"
#include "engine/DLooperBay.h"
#include "engine/DPiratePort.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DLooper.h"
#include "foundation/ScopeGuard.h"

#include <utility>

namespace marrowfen {

namespace {

constexpr int kBlocksBeforeStop = 2;

} // namespace

/// What work that waits for the main thread holds instead of the effect, which may be destroyed first.
struct DEffectBay::Anchor {
    explicit Anchor(DEffectBay* owner) : effect(owner) {}

    DLock lock;
    DEffectBay* effect;
};

DEffectBay::DEffectBay(std::string_view name)
    : DBay(name),
      mAnchor(std::make_shared<Anchor>(this)),
      mBypass("bypass", kSwitchOff),
      mFollowJob(MakeFollowJob()),
      mClearJob(MakeMainThreadJob([this] { ClearIfIdle(); }))
{
    mBypass.SetChoices({kSwitchOff, kSwitchOn});
    AddChild(mBypass);
    mBypass.AddObserver(this);
    mNub = MakeBay<DEffectNubBay>(*this);
}

DEffectBay::~DEffectBay()
{
    const DScopedLock lock(DSPLock());
    mAnchor->effect = nullptr;
}

void DEffectBay::AddChannel(std::string_view name)
{
    const auto addPort = [&](PortDirection direction) {
        DPiratePort* port = mPorts.emplace_back(std::make_unique<DPiratePort>(name, direction)).get();
        AddPort(port);
        return port;
    };
    DEffectNubBay::Channel& channel = mNub->AddChannel(name);
    DPort::ConnectNow(&channel.input, addPort(PortDirection::Import)->Twin());
    DPort::ConnectNow(addPort(PortDirection::Export)->Twin(), &channel.output);
}

void DEffectBay::AddFloatParameter(std::string_view name, float minimum, float maximum, float start,
                                   std::string_view units)
{
    DControlPort& control = mNub->AddControl(name, minimum, maximum, start, units);
    DControlBay* parameter = mParameterBays.emplace_back(MakeBay<DControlBay>(name, start));
    parameter->HoldOneFrame();
    DPort::ConnectNow(&control, parameter->GetExport());
}

void DEffectBay::AddParameters(std::initializer_list<DNode*> parameters)
{
    for (DNode* parameter : parameters)
        AddChild(parameter);
}

void DEffectBay::Observe(std::initializer_list<DNode*> parameters)
{
    for (DNode* parameter : parameters)
        parameter->AddObserver(this);
}

DLock& DEffectBay::DSPLock() const
{
    return mAnchor->lock;
}

DNode* DEffectBay::FindApplication() const
{
    return FindNode(kPathApp);
}

DMessagePtr DEffectBay::MakeMainThreadJob(std::function<void()> work) const
{
    auto guarded = [anchor = mAnchor, work = std::move(work)] {
        const DScopedLock lock(anchor->lock);
        if (anchor->effect && anchor->effect->mHasDSP)
            work();
    };
    return MakeRepeatingFunctionMessage(std::make_shared<DLambdaFunctor<decltype(guarded)>>(std::move(guarded)));
}

DMessagePtr DEffectBay::MakeMainThreadBuild(std::function<DSPBuild()> plan) const
{
    auto build = [anchor = mAnchor, plan = std::move(plan)] {
        for (;;) {
            DSPBuild building;
            uint64_t making = 0;
            {
                const DScopedLock lock(anchor->lock);
                if (!anchor->effect || !anchor->effect->mHasDSP)
                    return;
                making = anchor->effect->mDSPMakings;
                building = plan();
            }
            if (!building)
                return;
            const DSPInstall install = building();
            const DScopedLock lock(anchor->lock);
            if (!anchor->effect || !anchor->effect->mHasDSP || anchor->effect->mDSPMakings != making)
                return;
            install();
        }
    };
    return MakeRepeatingFunctionMessage(std::make_shared<DLambdaFunctor<decltype(build)>>(std::move(build)));
}

void DEffectBay::SetTransport(DTransportNode* transport)
{
    {
        const DScopedLock lock(DSPLock());
        mTransport = transport;
    }
    if (transport)
        TransportAttached();
}

DTransportNode* DEffectBay::GetTransport() const
{
    const DScopedLock lock(DSPLock());
    return mTransport.Get<DTransportNode>();
}

void DEffectBay::SetBypass(bool bypass)
{
    if (bypass) {
        mBypassed = true;
        // The ports are the engine's; from any other thread the next block sees to them.
        if (!IsEngineLive() || Looper()->IsLoopThread())
            mNub->PassThrough();
    }
    mBypass.SetValue(bypass ? kSwitchOff : kSwitchOn);
    NoteChange();
}

void DEffectBay::TargetValueChanged(const DMessagePtr& message)
{
    if (IsAbout(message, mBypass))
        SwitchMoved();
}

void DEffectBay::SwitchMoved()
{
    if (!FindApplication())
        return;
    if (!IsEngineLive())
        return FollowSwitch();
    if (IsSwitchedOn())
        return PostFollowSwitch();

    mBypassedBlocks = 0;
    mBypassed = true;
    NoteChange();
    // A deleted layer is suspended, and would wait for its two blocks, and keep its delay lines, for ever.
    if (!IsBeingProcessed())
        PostFollowSwitch();
}

// Built once, since the audio thread sends it when an effect has been off for its two blocks.
DMessagePtr DEffectBay::MakeFollowJob() const
{
    auto follow = [anchor = mAnchor] {
        const DScopedLock lock(anchor->lock);
        if (anchor->effect && !anchor->effect->IsDetaching())
            anchor->effect->FollowSwitch();
    };
    return MakeRepeatingFunctionMessage(std::make_shared<DLambdaFunctor<decltype(follow)>>(std::move(follow)));
}

void DEffectBay::PostFollowSwitch()
{
    if (DNode* application = FindApplication())
        SendMessage(application, mFollowJob);
}

void DEffectBay::FollowSwitch()
{
    const DScopedLock lock(DSPLock());
    if (IsSwitchedOn())
        StartDSP();
    // Asked anew: if the switch went off during the start, the start has undone what its notice did.
    if (!IsSwitchedOn())
        StopDSP();
}

bool DEffectBay::IsEngineLive() const
{
    const DLooper* looper = Looper();
    return looper && looper->IsRunning();
}

bool DEffectBay::IsBeingProcessed() const
{
    return !IsSuspendedInTree() && Looper()->IsDrivenExternally();
}

bool DEffectBay::IsSuspendedInTree() const
{
    for (const DBay* bay = this; bay; bay = bay->GetParentBay())
        if (bay->IsSuspended())
            return true;
    return false;
}

// Under DSPLock, on the main thread. A riff that has been resumed meanwhile is cleared by its start, if at all.
void DEffectBay::ClearIfIdle()
{
    if ((IsSuspendedInTree() || (mClearOnceIdle && mIdle)) && !mCleared.exchange(true)) {
        mClearing = true;
        ResetDSP();
        mClearing = false;
        NoteChange();
    }
}

void DEffectBay::ClearWhileIdle()
{
    // The job is held elsewhere while it waits to run. If the tree lock is held, the next idle block asks again.
    if (mCleared || !mAllocated || mClearJob.use_count() > 1)
        return;
    (void)TrySendMessage(FindApplication(), mClearJob);
}

// A suspended effect has no block in which to ask again, so the main thread waits for the tree lock to ask. One job
// each, since the main thread holds the tree lock while it handles one, and the audio thread may wait for it.
void DEffectBay::ClearWhileSuspended()
{
    if (mCleared || !mAllocated || mClearJob.use_count() > 1)
        return;
    SendMessage(FindApplication(), mClearJob);
}

void DEffectBay::StartDSP()
{
    const DScopedLock lock(DSPLock());
    if (!mBypassed)
        return;
    BuildDSP();
    // An effect switched on in a riff that stands still stands still with it.
    const bool standingStill = mClearOnceIdle;
    Reset();
    mClearOnceIdle = standingStill;
    mAllocated = true;
    mBypassedBlocks = 0;
    mBypassed = false;
    NoteChange();
}

void DEffectBay::StopDSP()
{
    const DScopedLock lock(DSPLock());
    mBypassed = true;
    const ScopeGuard noteChange([this] { NoteChange(); });
    if (!mAllocated.exchange(false))
        return;
    FreeDSP();
    // An effect that has left the engine may be in its destructor on another thread.
    if (HasLooperBay())
        SwitchedOff();
    mBypassedBlocks = 0;
}

void DEffectBay::BuildDSP()
{
    if (mHasDSP || !mSettings)
        return;
    const auto engine = DEngineSettings::From(mSettings);
    const auto maxFrames = static_cast<unsigned>(engine.maxFrames);
    mNub->Prepare(maxFrames, engine.sampleRate);
    CreateDSP(maxFrames, engine.sampleRate, mSettings);
    // Built here for the blocks that the device runs now, its first block has nothing to build on the audio thread.
    if (const DDriverBay* driver = HasLooperBay() ? GetLooperBay()->GetDriver() : nullptr) {
        const int frames = driver->BlockFrames();
        if (frames > 0 && frames < static_cast<int>(maxFrames))
            mNub->SetBlockLength(static_cast<unsigned>(frames));
    }
    // As new, so that a riff that rests from the device's start on leaves its first start nothing to clear.
    ResetDSP();
    mCleared = true;
    mHasDSP = true;
    ++mDSPMakings;
    NoteChange();
}

void DEffectBay::FreeDSP()
{
    mCleared = false;
    NoteChange();
    if (std::exchange(mHasDSP, false))
        DeleteDSP();
}

void DEffectBay::SetUp(const DMessagePtr& settings)
{
    if (auto* transport = settings ? settings->GetNode<DTransportNode>(kKeyEffectTransport) : nullptr)
        SetTransport(transport);
    {
        const DScopedLock lock(DSPLock());
        mSettings = settings ? settings : MakeMessage();
        if (mAllocated)
            BuildDSP();
    }
    // The switch may have been moved while the effect was in no tree, where notices go unheard.
    if (IsSwitchedOn() != mAllocated)
        SwitchMoved();
}

void DEffectBay::TearDown()
{
    const DScopedLock lock(DSPLock());
    FreeDSP();
    mSettings.reset();
}

void DEffectBay::Reset()
{
    // A riff's start resets each of its two hundred effects, which have mostly been cleared while it rested.
    mClearOnceIdle = false;
    const ScopeGuard noteChange([this] { NoteChange(); });
    if (mCleared)
        return;
    const DScopedLock lock(DSPLock());
    if (mHasDSP && !mCleared.exchange(true))
        ResetDSP();
}

/// The main thread's clear, which may hold the lock, does all that the reset would do; and an idle effect has nothing
/// left to forget.
void DEffectBay::ResetIfDue()
{
    if (!mResetDue.exchange(false) || mCleared)
        return;
    DLock& lock = DSPLock();
    if (!lock.TryLock()) {
        if (mIdle || mClearing)
            return;
        lock.Lock();
    }
    const ScopeGuard unlock([&lock] { lock.Unlock(); });
    if (mHasDSP && !mCleared.exchange(true))
        ResetDSP();
}

void DEffectBay::ResetBeforeNextBlock()
{
    mClearOnceIdle = false;
    if (!mCleared)
        mResetDue = true;
    NoteChange();
}

bool DEffectBay::WaitsForSignal(bool silenceComes) const
{
    if (mBypassed)
        return !mAllocated || mBypassedBlocks == kBlocksBeforeStop;
    if (silenceComes)
        return mIdle && mClearOnceIdle && mCleared;
    return mIdle && (!mClearOnceIdle || mCleared);
}

void DEffectBay::ProcessTree()
{
    if (!mBypassed) {
        ResetIfDue();
        // A parameter that moves ramps in the thread's scratch, which keeps the ramp until the nub has used it.
        TDSP::TScratch::Lease ramps;
        for (DControlBay* parameter : mParameterBays)
            parameter->LendScratch(&ramps);
        const ScopeGuard takeBack([&] {
            for (DControlBay* parameter : mParameterBays)
                parameter->LendScratch(nullptr);
        });
        return DBay::ProcessTree();
    }
    if (mAllocated && mBypassedBlocks < kBlocksBeforeStop && ++mBypassedBlocks == kBlocksBeforeStop &&
        !TrySendMessage(FindApplication(), mFollowJob))
        --mBypassedBlocks; // Asked again in the next block, rather than wait for the tree lock.
    mNub->PassThrough();
}

void DEffectBay::WriteMeta(const DMessagePtr& message)
{
    // By the switch and not the flag, or an effect that is still starting would be saved without its settings.
    if (IsSwitchedOn())
        DBay::WriteMeta(message);
    else
        mBypass.WriteMeta(message);
}

std::unique_ptr<DNode> DEffectBay::Clone() const
{
    return nullptr;
}

void DEffectBay::CopyParametersTo(DEffectBay& copy) const
{
    const DMessagePtr values = MakeMessage();
    for (DNode* child : Children())
        if (child != &mBypass)
            child->WriteMeta(values);
    values->ReplaceKeyPrefix(Path(), copy.Path());
    copy.ReadMeta(values);
}

} // namespace marrowfen
