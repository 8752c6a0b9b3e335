#pragma once

#include "engine/DBay.h"
#include "engine/DPiratePort.h"
#include "foundation/DNodeRef.h"

namespace marrowfen {

class DControlFloatNode;

/// Mirrors the exports of a source bay on "input1", "input2" and so on, and shows the peaks of the first two in the
/// nodes "meterLeft" and "meterRight".
class DInputBay : public DBay {
public:
    DInputBay(std::string_view name, int portCount);

    void AddInputPorts(int count);
    /// The source is borrowed and may be null. Only while audio is stopped.
    void SetSourceBay(DBay* source);

    void Process() override;

private:
    std::vector<std::unique_ptr<DPiratePort>> mPorts;
    DControlFloatNode* mMeterLeft;
    DControlFloatNode* mMeterRight;
    DNodeRef mSourceBay;
};

} // namespace marrowfen
