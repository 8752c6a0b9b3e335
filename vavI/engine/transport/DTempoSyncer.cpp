/*
 * Keeps references to a transport's tempo and denominator nodes, reads them on demand and turns
 * their notices into TempoChanged calls. Attach stores the references and registers the observer;
 * until then the getters use defaults. HandleMessage finds a new value by the node's path and
 * takes the other half from a getter.
 */
#include "engine/transport/DTempoSyncer.h"

#include "engine/transport/DTransportNode.h"

namespace marrowfen {

namespace {

constexpr int64_t kDefaultDenominator = 4;

int64_t ValueOr(const DNodeRef& source, int64_t fallback)
{
    const auto* node = source.Get<DControlIntNode>();
    return node ? node->GetValue() : fallback;
}

std::optional<int64_t> FindNewValue(const DMessage& message, const DNodeRef& source)
{
    const DNode* node = source.Get();
    return node ? message.FindInt64(node->Path()) : std::nullopt;
}

} // namespace

void DTempoSyncer::Attach(DNode* observer, DTransportNode* transport)
{
    mSources.Set({&transport->TempoNode(), &transport->DenominatorNode()});
    transport->TempoNode().AddObserver(observer);
    transport->DenominatorNode().AddObserver(observer);
}

int64_t DTempoSyncer::GetTempo() const
{
    return ValueOr(mSources.Read()->tempo, kDefaultTempo);
}

int64_t DTempoSyncer::GetDenominator() const
{
    return ValueOr(mSources.Read()->denominator, kDefaultDenominator);
}

float DTempoSyncer::BpmFromTempo(int64_t tempo)
{
    return static_cast<float>(tempo) * 0.001f;
}

void DTempoSyncer::HandleMessage(const DMessagePtr& message)
{
    // A message that carries both values calls TempoChanged twice, and each call takes its other
    // half from what the getter returns at that moment.
    const Sources sources = mSources.Copy();
    if (const auto tempo = FindNewValue(*message, sources.tempo))
        TempoChanged(*tempo, GetDenominator());
    if (const auto denominator = FindNewValue(*message, sources.denominator))
        TempoChanged(GetTempo(), *denominator);
}

} // namespace marrowfen
