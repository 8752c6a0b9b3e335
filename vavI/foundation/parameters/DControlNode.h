#pragma once

#include "foundation/DIntNode.h"
#include "foundation/DNode.h"
#include "foundation/DNoticePool.h"
#include "foundation/parameters/ParameterKeys.h"

#include <atomic>
#include <string>

namespace marrowfen {

/// The base of every parameter: a node that panel controls bind to by path, and that can be disabled.
///
/// A disabled parameter ignores every change of its value. That is a different thing from the node's enabled flag,
/// which only decides whether a user's change marks the song modified.
///
/// Parameters may be set and read on any thread. Reading never waits, and never allocates unless it returns a string.
class DControlNode : public DNode {
public:
    /// With `usePool` the number notices are built as the first observer comes, so that not even the first ones that
    /// it hears allocate.
    DControlNode(std::string_view name, std::string_view typeName, bool usePool);
    DControlNode(const DControlNode& other);

    bool IsDisabled() const { return mDisabled.Value() != 0; }

    /// Sends every observer the whole state, whether or not anything changed.
    void SetDisabled(bool disabled);

    /// Builds notices ahead, on a thread that may allocate, for a value that the audio thread changes first: as many as
    /// observers may hold at once. The node must be in its place in the tree.
    void PrepareNotices(size_t count) { mNotices.Reserve(count, Path()); }

    void Handle(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;

protected:
    void PathChanged() override;
    void LooperChanged() override;
    void ObserverAdded(DNode* observer) override;
    void ReadStateEvenIfDisabled(const DMessagePtr& message) override;

    /// A small value notice named by this node's path, to be filled and sent.
    /// Null when a pool that was built beforehand has none free: the notice is skipped rather than allocated.
    DMessagePtr NextNotice() { return mNotices.Take(Path()); }
    /// A skipped notice is made good by the next one, even of an unchanged value.
    bool OwesNotice() const { return mNotices.OwesNotice(); }
    /// Sends a notice from NextNotice. Notices built beforehand are a meter's, set in every block of the audio thread:
    /// rather than wait for the tree lock while another thread holds it, such a notice is skipped and owed.
    void SendNotice(const DMessagePtr& notice);
    /// Fills a notice from NextNotice and sends it with SendNotice: nothing when nobody observes, or when a pool that
    /// was built beforehand has none free.
    template <class Fill>
    void SendFilledNotice(Fill fill)
    {
        if (!HasObservers())
            return;
        if (const DMessagePtr notice = NextNotice()) {
            fill(*notice);
            SendNotice(notice);
        }
    }

    /// For parameters that hold a value: in a session, a finished edit of a riff goes to the bridge; outside a
    /// session it marks the song modified.
    void FinishEdit(const DMessagePtr& message);

    /// Adds just the value, as it is reported to the bridge.
    virtual void WriteValue(DMessage& /*message*/) const {}

    /// The bridge, if a session is connected and this parameter belongs to a riff.
    DNode* BridgeForReports() const;

private:
    void AddDisabledChild();

    DIntNode mDisabled;
    /// The last notice of being enabled and the last of being disabled, each held until the next of its kind, so that
    /// an observer in the engine that handles one last leaves it to the thread that turns the control on and off, even
    /// when the control is turned off and on again before the engine's turn. Atomic, as either thread may do that.
    std::atomic<DMessagePtr> mStateNotices[2];
    const bool mUsePool;
    DNoticePool mNotices;
};

} // namespace marrowfen
