#pragma once

#include "foundation/DNode.h"

namespace marrowfen {

/// Observes nodes on behalf of an owner, and hands each value notice to one of the owner's member functions. It lets
/// one object keep several groups of notices apart. The owner is borrowed.
template <class Owner>
class DFunkyObserverNode final : public DNode {
public:
    using Method = void (Owner::*)(const DMessagePtr&);

    DFunkyObserverNode(std::string_view name, Owner* owner, Method method)
        : DNode(name, "DFunkyObserverNode"), mOwner(owner), mMethod(method)
    {
    }

    void TargetValueChanged(const DMessagePtr& message) override
    {
        if (mOwner && mMethod)
            (mOwner->*mMethod)(message);
    }

private:
    Owner* mOwner;
    Method mMethod;
};

} // namespace marrowfen
