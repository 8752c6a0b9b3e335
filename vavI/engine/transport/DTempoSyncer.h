#pragma once

#include "foundation/DMessage.h"
#include "foundation/parameters/DPublished.h"

#include <cstdint>

namespace marrowfen {

class DNode;
class DTransportNode;

/// The second base of a node that depends on a transport's tempo and beat unit, and on nothing else of it.
class DTempoSyncer {
public:
    DTempoSyncer() = default;
    virtual ~DTempoSyncer() = default;

    /// Makes `observer`, the node that this is part of, observe the transport's tempo and denominator.
    void Attach(DNode* observer, DTransportNode* transport);

    // 120 beats per minute and quarter notes until attached.
    int64_t GetTempo() const;
    int64_t GetDenominator() const;

    static float BpmFromTempo(int64_t tempo);

    /// The observer passes on what its TargetValueChanged receives.
    void HandleMessage(const DMessagePtr& message);

    virtual void TempoChanged(int64_t /*tempo*/, int64_t /*denominator*/) {}

private:
    // References, because an effect can outlive the transport that it was given.
    struct Sources {
        DNodeRef tempo;
        DNodeRef denominator;
    };

    DPublished<Sources> mSources;
};

} // namespace marrowfen
