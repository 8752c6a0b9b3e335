#include "foundation/parameters/DControlNode.h"

#include "foundation/parameters/ActiveRiffBridge.h"

namespace marrowfen {

DControlNode::DControlNode(std::string_view name, std::string_view typeName, bool usePool)
    : DNode(name, typeName), mDisabled("disabled"), mUsePool(usePool), mNotices(usePool)
{
    AddDisabledChild();
}

DControlNode::DControlNode(const DControlNode& other)
    : DNode(other), mDisabled(other.mDisabled), mUsePool(other.mUsePool), mNotices(other.mUsePool)
{
    AddDisabledChild();
}

void DControlNode::AddDisabledChild()
{
    AddChild(mDisabled);
    mDisabled.AddObserver(this);
}

void DControlNode::SetDisabled(bool disabled)
{
    mDisabled.SetValue(disabled ? 1 : 0);
    if (!HasObservers())
        return;
    // While a riff is built, each observer that one of its parameters gains would have the state built and told again
    // to all of them, none of which can hear it yet.
    if (!HasObserversThatHear()) {
        mStateNotices[disabled].store(nullptr);
        return;
    }
    const DMessagePtr state = MakeMessage(disabled ? kMsgDisabled : kMsgEnabled);
    WriteState(state);
    NotifyObservers(state);
    // Observers that handled it at once, as while a riff is read, let it go already: then nobody is left who could
    // free it on another thread, and holding it would keep a whole state for every parameter of the song.
    mStateNotices[disabled].store(state.use_count() > 1 ? state : nullptr);
}

void DControlNode::Handle(const DMessagePtr& message)
{
    if (message->What() != kMsgUserChangeEnded)
        DNode::Handle(message);
    else if (IsEnabled())
        MarkModified(Path());
}

void DControlNode::TargetValueChanged(const DMessagePtr& message)
{
    NotifyObservers(message);
}

// Only a node in a looper has its path ready; outside one, naming the notices ahead would work it out for nothing.
void DControlNode::SendNotice(const DMessagePtr& notice)
{
    if (!mUsePool)
        NotifyObservers(notice);
    else if (!TryNotifyObservers(notice))
        mNotices.Owe();
}

void DControlNode::PathChanged()
{
    if (Looper())
        mNotices.SetPath(Path());
}

void DControlNode::LooperChanged()
{
    if (Looper())
        mNotices.SetPath(Path());
}

void DControlNode::ObserverAdded(DNode*)
{
    if (mUsePool)
        mNotices.Prebuild(Looper() ? std::string_view(Path()) : std::string_view());
    // This is how a control that binds to the parameter learns what to show.
    SetDisabled(mDisabled.Value() == 1);
}

void DControlNode::ReadStateEvenIfDisabled(const DMessagePtr& message)
{
    if (!IsDisabled()) {
        ReadState(message);
        return;
    }
    SetDisabled(false);
    ReadState(message);
    SetDisabled(true);
}

void DControlNode::FinishEdit(const DMessagePtr& message)
{
    if (!ActiveRiffBridge()) {
        DControlNode::Handle(message);
    } else if (DNode* bridge = BridgeForReports()) {
        const DMessagePtr report = MakeMessage(kMsgReportChange, {{kKeyPath, Path()}});
        WriteValue(*report);
        SendMessage(bridge, report);
    }
}

DNode* DControlNode::BridgeForReports() const
{
    return IsRiffPath(Path()) ? ActiveRiffBridge() : nullptr;
}

} // namespace marrowfen
