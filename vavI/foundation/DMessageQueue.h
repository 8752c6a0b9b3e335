#pragma once

#include <vector>

#include "foundation/DMessage.h"

namespace marrowfen {

/// A looper's waiting deliveries, oldest first. It is a ring that only ever grows, so that adding and taking allocate
/// nothing in steady use. It has no lock of its own.
class DMessageQueue {
public:
    struct Delivery {
        DNode* target = nullptr;
        DMessagePtr message;
    };

    DMessageQueue();

    size_t Size() const { return mSize; }
    const Delivery& At(size_t index) const { return mRing[Slot(index)]; }

    void PushBack(Delivery delivery);
    Delivery PopFront();

    /// Takes out the deliveries for which `matches(index)` holds; the rest keep their order.
    template <class Predicate>
    std::vector<Delivery> Extract(Predicate matches)
    {
        std::vector<Delivery> extracted;
        size_t kept = 0;
        for (size_t index = 0; index < mSize; ++index) {
            if (matches(index))
                extracted.push_back(std::move(mRing[Slot(index)]));
            else
                std::swap(mRing[Slot(kept++)], mRing[Slot(index)]);
        }
        mSize = kept;
        return extracted;
    }

private:
    size_t Slot(size_t index) const { return (mFront + index) % mRing.size(); }

    std::vector<Delivery> mRing;
    size_t mFront = 0;
    size_t mSize = 0;
};

} // namespace marrowfen
