#pragma once

#include "controls/DPanelControl.h"

namespace marrowfen {

/// Makes a control of a class that the panel view does not know.
class DControlCreator {
public:
    virtual ~DControlCreator() = default;

    virtual std::unique_ptr<DPanelControl> Create(const std::string& /*name*/, const DPanelResourcePtr& /*resource*/,
                                                  int /*index*/) const
    {
        return nullptr;
    }
};

template <class Control>
class DPanelControlCreator : public DControlCreator {
public:
    std::unique_ptr<DPanelControl> Create(const std::string& name, const DPanelResourcePtr& resource,
                                          int index) const override
    {
        return std::make_unique<Control>(name, resource, index);
    }
};

} // namespace marrowfen
