#pragma once

#include "engine/transport/DTimeValueList.h"
#include "engine/transport/DTransportWatcher.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlStringNode.h"

namespace marrowfen {

/// A float parameter whose normal follows breakpoints drawn along the loop.
///
/// The owner attaches a transport with SetTransportPointer and calls PlayAutomationAt once per block. The parameter
/// only reads the transport, and does not observe it: a riff has one of these in every layer, and a start or a seek
/// would otherwise queue a notice for each on the engine's loop, for nothing. A breakpoint travels in messages as a
/// float named by the node's path, a dot and its tick. Looking breakpoints up neither waits nor allocates, whichever
/// thread is editing them.
class DControlAutoFloatNode : public DControlFloatNode, public DTransportWatcher {
public:
    DControlAutoFloatNode(std::string_view name, float minimum, float maximum, float start, std::string units,
                          bool usePool = false);

    /// Switching off also forgets the transport.
    void SetAutomationEnabled(bool on);

    float AutomationValueAt(int64_t time) const;
    bool GetAutomationPointAtOrAfter(int64_t time, int64_t& pointTime, float& value) const;
    void GetAutomation(DTimeValueList& list) const;
    void ClearAutomation();

    /// Two breakpoints of 1 on every beat of the transport; none without a transport.
    void ResetAutomation();

    /// Takes the curve's value; while the user holds the knob, erases the breakpoints passed instead.
    void PlayAutomationAt(int64_t time);

    /// Any name that is no child finds the parameter itself, so a breakpoint can be addressed by path.
    DNode* FindChild(std::string_view name) const override;
    void Handle(const DMessagePtr& message) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;

private:
    void EraseUpTo(int64_t marker, int64_t time);
    void ReportAutomation();
    void TakePoint(const DTransportNode& transport, const std::string& key, DTimeValueList::Point point);
    void AnnouncePoint(const std::string& key, float value);

    DControlStringNode mAutomationSwitch;
    DPublished<DTimeValueList> mBreakpoints;
    std::atomic<bool> mAutomationEnabled{false};

    /// 0 unless the knob is held; then the tick up to which breakpoints have been erased.
    std::atomic<int64_t> mRecordMarker{0};
};

} // namespace marrowfen
