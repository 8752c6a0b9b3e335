/*
 * Joins a drummer, a reverb and a crossfade into one bay, and turns the choice of a session or
 * part into loading work. A changed choice reaches TargetValueChanged, which sets a flag and posts
 * one prepared message; FollowChoices then takes the flags on the loader's thread. Sessions that
 * come with a message or with saved meta data go through PostSessionWork instead. mSessionName and
 * mPartName hold what was last followed, under mSessionLock, and comparing a choice with them
 * keeps the bay from answering its own changes.
 */
#include "backing/drums/DDrummerBay.h"

#include "backing/BackingMessages.h"
#include "effects/DReverbBay.h"
#include "effects/DStereoCrossfadeBay.h"
#include "foundation/DIntNode.h"
#include "foundation/DStringNode.h"
#include "foundation/parameters/DControlStringNode.h"

namespace marrowfen {

namespace {

struct Link {
    const char* fromBay;
    const char* exportName;
    const char* toBay;
    const char* importName;
};

// The crossfade's A side gets the drummer's outputs 0 and 1 directly; its B side gets outputs 2
// and 3 by way of the reverb.
constexpr Link kLinks[] = {
    {"drummer", "output2", "Reverb", "channel1"}, {"drummer", "output3", "Reverb", "channel2"},
    {"drummer", "output0", "crossfade", "LeftA"}, {"drummer", "output1", "crossfade", "RightA"},
    {"Reverb", "channel1", "crossfade", "LeftB"}, {"Reverb", "channel2", "crossfade", "RightB"},
};

/// "html>" is what is left of a server's error page that was taken for a listing.
bool NamesNothing(const std::string& choice)
{
    // Any mix of capitals matches. An empty string does not, so callers that care test for it
    // themselves.
    const std::string lowered = ToLower(choice);
    return lowered == "none" || lowered == "html>";
}

} // namespace

DDrummerBay::DDrummerBay(std::string_view name, bool drummerFlag)
    : DBay(name),
      mScreen(MakeChild<DStringNode>("Screen")),
      mDrummerId(MakeChild<DIntNode>("DrummerID")),
      mPart(MakeChild<DControlStringNode>("Part", "")),
      mSession(MakeChild<DControlStringNode>("Drummer", kNoChoice))
{
    // The list is filled before the bay observes the two nodes, as a notice would find no children
    // yet. The repeating job comes last because the drummer makes it.
    DStringList sessions;
    ListDrummers(sessions, false);
    SetDrummerList(sessions);
    mPart->AddObserver(this);
    mSession->AddObserver(this);
    CreateChildren(drummerFlag);
    mFollowChoices = mDrummer->MakeRepeatingLoaderJob([this] { FollowChoices(); });
    mFollowChoices->SetNode(kKeyDrumBay, this);
}

DDrummerBay::~DDrummerBay()
{
    // The jobs hold a plain pointer to this bay. Closing the gate waits for one that is running
    // and turns later ones into nothing, so it has to happen before any member goes.
    mDrummer->CloseLoading();
}

bool DDrummerBay::StandsSilent() const
{
    return mDrummer->StandsSilent() && mReverb->WaitsForSignal(/*silenceComes=*/false);
}

void DDrummerBay::CreateChildren(bool drummerFlag)
{
    AddPort(mOutputLeft);
    AddPort(mOutputRight);
    mDrummer = MakeBay<DDrummer>("drummer", drummerFlag);
    mReverb = MakeBay<DReverbBay>("Reverb");
    mCrossfade = MakeBay<DStereoCrossfadeBay>("crossfade");
    mDrummer->GetPowerNode()->AddObserver(this);
    mCrossfade->FadeNode().AddObserver(this);

    // Connect finds both ends by name, so the three bays have to exist by now.
    for (const Link& link : kLinks)
        Connect(link.fromBay, link.exportName, link.toBay, link.importName);
    DPort::Connect(mCrossfade->FindPort("Left", PortDirection::Export), mOutputLeft.Twin());
    DPort::Connect(mCrossfade->FindPort("Right", PortDirection::Export), mOutputRight.Twin());

    mReverb->SetMix(kFullyWet);
    mDrummer->SetPower(false);
}

std::unique_ptr<DNode> DDrummerBay::Clone() const
{
    return nullptr;
}

void DDrummerBay::Init(const DMessagePtr& /*settings*/)
{
    // The tree is set up again for a mix-down or another device, and the ambience must survive that.
    mReverb->SetBypass(!HasAmbience() || !mDrummer->IsPowerOn());
}

bool DDrummerBay::HasAmbience() const
{
    return mCrossfade->FadeNode().GetValue() > 0;
}

void DDrummerBay::SetDrummerList(const DStringList& names)
{
    mSession->SetChoices(names);
}

// Reactions.

void DDrummerBay::Handle(const DMessagePtr& message)
{
    // This one message is kept from the base class. The name is copied into the job, which may run
    // after the message has gone; a message without a session is ignored.
    if (message->What() != kMsgReadStateEvenIfDisabled)
        DBay::Handle(message);
    else if (const std::string* session = message->PeekString(mSession->Path()))
        PostSessionWork([this, name = *session] { SessionReceived(name); });
}

void DDrummerBay::TargetValueChanged(const DMessagePtr& message)
{
    const bool sessionChosen = message->Has(mSession->Path());
    const bool partChosen = message->Has(mPart->Path());
    // The flags are set before the message is posted, so that the job finds them. Several choices
    // made before it runs are followed in one go, by their latest value.
    if (sessionChosen)
        mSessionDue = true;
    if (partChosen)
        mPartDue = true;
    if (sessionChosen || partChosen)
        PostChoiceWork();
    if (const auto fade = message->FindFloat(mCrossfade->FadeNode().Path()))
        mReverb->SetBypass(*fade <= 0);
    // Power alone does not start the reverb: with a fade of 0 it stays bypassed.
    if (const std::string* power = message->PeekString(mDrummer->GetPowerNode()->Path()))
        mReverb->SetBypass(*power != kSwitchOn || !HasAmbience());
}

/// The session first, so that a part is looked for in the session that has been chosen with it.
void DDrummerBay::FollowChoices()
{
    // Each flag is cleared before its value is read. A choice made in between sets it again and
    // posts another message; the other way round, that choice would be lost.
    if (mSessionDue.exchange(false))
        SessionChosen(mSession->GetValue());
    if (mPartDue.exchange(false))
        PartChosen(mPart->GetValue());
}

// A choice that its node no longer holds has been overtaken. Following it would set the node back, and the two choices
// would then chase each other for ever.

void DDrummerBay::PartChosen(const std::string& name)
{
    DScopedLock guard(mSessionLock);
    if (!mPart->Equals(name))
        return;
    if (NamesNothing(name)) {
        ClearPart("");
    } else if (name != mPartName) {
        // Noted before the load is posted, so that another notice of the same name does not load
        // it twice.
        mPartName = name;
        PostLoadPart(name, mDrummer->GetIntensity());
    }
}

void DDrummerBay::SessionChosen(const std::string& name)
{
    DScopedLock guard(mSessionLock);
    if (!mSession->Equals(name))
        return;
    // An action among the choices, not a session: the application is told, and the node goes back
    // to the session in use.
    if (name == kGetMoreDrums) {
        SendMessageTo(kPathApp, MakeMessage(kMsgGetMoreDrums));
        SetSession(std::string(mSessionName));
    } else if (NamesNothing(name)) {
        SetSession(kNoChoice);
        ClearPart("");
    } else if (name != mSessionName) {
        SelectDrummer(name, mPart->GetValue(), mDrummer->GetIntensity());
    }
}

void DDrummerBay::SessionReceived(const std::string& name)
{
    DScopedLock guard(mSessionLock);
    // Without a usable name the drummer is switched off and the demo session is selected, with no
    // part named.
    const bool named = !name.empty() && !NamesNothing(name);
    if (!named)
        ClearPart("");
    SelectDrummer(named ? name : kDemoDrumSession, "", mDrummer->GetIntensity());
}

void DDrummerBay::SetSession(const std::string& name)
{
    // Set before the node, so that the notice of this change finds a named session already
    // followed.
    mSessionName = name;
    mSession->SetValue(name);
}

void DDrummerBay::ClearPart(const std::string& shown)
{
    // The name becomes "None" whatever text is shown, so that choosing the former part again
    // counts as a change and loads it.
    mPartName = kNoChoice;
    mPart->SetValue(shown);
    mDrummer->SetPower(false);
}

// State.

void DDrummerBay::SetEnabled(bool enabled)
{
    for (DNode* child : std::initializer_list<DNode*>{mSession, mPart, mDrummerId, mDrummer, mReverb, mCrossfade})
        child->SetEnabled(enabled);
}

void DDrummerBay::WriteMeta(const DMessagePtr& message)
{
    for (DNode* child : std::initializer_list<DNode*>{mSession, mPart, mDrummer, mReverb, mCrossfade})
        child->WriteMeta(message);
}

void DDrummerBay::ReadMeta(const DMessagePtr& message)
{
    // First, so that the ambience is known by the time a part is applied.
    mCrossfade->ReadMeta(message);

    // "None" is applied here and now, a named session is left to the loader, and a missing one
    // changes nothing.
    const std::string session = message->StringOr(mSession->Path());
    const DControlFloatNode& intensity = mDrummer->IntensityNode();
    if (NamesNothing(session)) {
        DScopedLock guard(mSessionLock);
        SetSession(kNoChoice);
        ClearPart(kNoChoice);
    } else if (!session.empty()) {
        // The level comes from the message, since this work may run before the drummer has read
        // its own meta data below. It is truncated: 72.9 selects for 72.
        PostSessionWork([this, session, part = message->StringOr(mPart->Path()),
                         level = TruncateToInt64(message->FloatOr(intensity.Path(), intensity.GetValue()))] {
            SelectDrummer(session, part, level);
        });
    }

    mDrummer->ReadMeta(message);
    mReverb->ReadMeta(message);
    mReverb->SetMix(kFullyWet);
}

void DDrummerBay::WriteState(const DMessagePtr& message)
{
    for (DNode* child : std::initializer_list<DNode*>{mSession, mPart, mDrummer, mDrummerId, mReverb, mCrossfade})
        child->WriteState(message);
}

void DDrummerBay::ReadState(const DMessagePtr& message)
{
    for (DNode* child : std::initializer_list<DNode*>{mSession, mPart, mDrummer, mReverb, mCrossfade})
        child->ReadState(message);
    // The saved state may hold another mix, so the reverb is made fully wet again after it has
    // been read.
    mReverb->SetMix(kFullyWet);
}

} // namespace marrowfen
