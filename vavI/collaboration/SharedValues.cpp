/*
 * Selects values by the path at the start of their keys, in both directions. For sending,
 * ValuesBelow cuts out one node's items and ValuesWithoutLayers thins a whole riff's. For
 * receiving, single values go to their nodes as messages, while backups and strips are cut out
 * with ValuesBelow and read in whole.
 */
#include "collaboration/SharedValues.h"

#include "backing/DMultiRexBay.h"
#include "backing/DReWireBay.h"
#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "foundation/parameters/DPresetManager.h"
#include "foundation/parameters/ParameterKeys.h"
#include "riffs/DRiffBay.h"
#include "riffs/RiffsMessages.h"
#include "riffs/layers/DRiffLayerBay.h"

namespace marrowfen {

namespace {

bool IsBelow(const std::string& key, const std::string& nodePath)
{
    // The character after the path must be a dot. For the path .app.lb.A, nine characters long,
    // the key .app.lb.A.volume passes, but .app.lb.AB.volume has a B there and fails. The size
    // test keeps that index inside the key and rules out the path itself.
    return key.size() > nodePath.size() && key.starts_with(nodePath) && key[nodePath.size()] == '.';
}

void CopyItem(const DMessage& source, const std::string& key, DMessage& target)
{
    target.SetItem(key, source.FindItem(key)->Clone());
}

/// Null unless the key is that of a value which is saved with the riff.
DNode* FindSharedNode(DRiffBay& riff, const std::string& key)
{
    DNode* node = IsBelow(key, riff.Path()) ? riff.FindNode(key) : nullptr;
    // A found node counts only if the key is exactly its path, with or without the automation
    // suffix. Preset managers and everything below the recorder are refused.
    if (!node || (key != node->Path() && key != node->Path() + kSuffixAutomation) ||
        dynamic_cast<DPresetManager*>(node) || IsBelow(key, riff.Path() + ".recorder"))
        return nullptr;
    if (!IsBelow(key, riff.GetTransport()->Path()))
        return node;
    // The transport's own saved values decide what may be set on it: a key that its WriteMeta does
    // not write is refused.
    const DMessagePtr saved = MakeMessage();
    riff.GetTransport()->WriteMeta(saved);
    return saved->Has(key) ? node : nullptr;
}

} // namespace

DMessagePtr ValuesBelow(const DMessage& values, const std::string& nodePath)
{
    const DMessagePtr below = MakeMessage(kMsgReadMeta);
    for (const auto& [key, item] : values.Items())
        if (IsBelow(key, nodePath))
            CopyItem(values, key, *below);
    return below;
}

DMessagePtr ValuesWithoutLayers(const DMessage& values, const std::string& riffPath)
{
    const DMessagePtr kept = ValuesBelow(values, riffPath);
    const std::string strips = riffPath + ".layer";
    // With the riff path .app.lb.A, the key .app.lb.A.layer1.volume is removed and
    // .app.lb.A.layerindexes stays. The loop runs over the source, so removing items from the copy
    // does not disturb it.
    for (const auto& [key, item] : values.Items())
        if (IsBelow(key, riffPath + ".recorder") || (key.starts_with(strips) && key != strips + "indexes"))
            kept->RemoveItem(key);
    return kept;
}

void ApplyRemoteValues(DRiffBay& riff, const DMessage& values)
{
    for (const auto& [key, item] : values.Items()) {
        DNode* node = FindSharedNode(riff, key);
        if (!node)
            continue;
        // A knob and its automation are reported apart but read together, so the change goes on top of what is there.
        const DMessagePtr change = MakeMessage(kMsgReadStateEvenIfDisabled);
        // The node's present state must be written first, or it would overwrite the value that has
        // just arrived.
        node->WriteMeta(change);
        CopyItem(values, key, *change);

        DDrummerBay* drums = riff.GetDrummerBay();
        (drums && node == &drums->DrummerNode() ? drums : node)->Handle(change);
    }
}

void ApplyRemoteBackup(DRiffBay& riff, const DMessage& preset)
{
    for (DNode* instrument : std::initializer_list<DNode*>{riff.GetRexBay(), riff.GetReWireBay(), riff.GetDrummerBay(),
                                                           riff.GetMetronome()})
        if (instrument)
            instrument->ReadMeta(ValuesBelow(preset, instrument->Path()));
}

void ApplyRemoteStrip(DRiffBay& riff, int number, const DMessage& values)
{
    DRiffLayerBay* strip = riff.GetLayer(number);
    if (!strip)
        return;
    // Muting is cleared before the values are read, so that a mute left on this strip does not
    // carry over to the new layer.
    strip->SetMute(false);
    const DMessagePtr own = ValuesBelow(values, strip->Path());
    // The strip keeps its own number, whatever number the other musician's layer had.
    own->RemoveItem(strip->Path() + kSuffixLayerNumber);
    strip->ReadMeta(own);
}

} // namespace marrowfen
