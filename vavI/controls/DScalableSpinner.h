#pragma once

#include "controls/DSpinner.h"

namespace marrowfen {

/// A spinner for a value that is stored in finer units than it is shown in, such as the tempo in thousandths of a beat
/// per minute. It takes the disabled look while its node is disabled.
class DScalableSpinner : public DSpinner {
public:
    DScalableSpinner(const std::string& name, DPanelResourcePtr resource, int index);

    void TargetValueChanged(const DMessagePtr& notice) override;
};

} // namespace marrowfen
