#pragma once

#include <atomic>
#include <memory>

namespace marrowfen {

class DNode;

/// A pointer to a node that turns null when the node is destroyed. It does not keep the node alive, so use what it
/// gives only on a thread where the node cannot be destroyed meanwhile. Copying one allocates nothing.
class DNodeRef {
public:
    DNodeRef() = default;
    DNodeRef(const DNode* node);

    /// Null when the node is gone, or is not a T.
    template <class T = DNode>
    T* Get() const
    {
        return dynamic_cast<T*>(mAlive && *mAlive ? mNode : nullptr);
    }

    /// Where the node is or was: for comparing only.
    DNode* Address() const { return mNode; }

    explicit operator bool() const { return mAlive && *mAlive; }

private:
    DNode* mNode = nullptr;
    std::shared_ptr<const std::atomic<bool>> mAlive;
};

} // namespace marrowfen
