#pragma once

#include "engine/DBay.h"
#include "engine/DPiratePort.h"
#include "foundation/DNodeRef.h"

namespace marrowfen {

/// Feeds its imports "output1", "output2" and so on into the imports of a target bay, in order.
class DOutputBay : public DBay {
public:
    DOutputBay(std::string_view name, int portCount);

    void AddOutputPorts(int count);
    /// The target is borrowed and may be null. Only while audio is stopped.
    void SetTargetBay(DBay* target);

private:
    std::vector<std::unique_ptr<DPiratePort>> mPorts;
    DNodeRef mTargetBay;
};

} // namespace marrowfen
