// Effect settings that travel: presets, the A and B stores, and the monitor's sound for a new layer.

#include "riffs/layers/DRiffLayerBay.h"
#include "effects/DEffectBay.h"
#include "engine/DControlBay.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/parameters/DPresetManager.h"
#include "riffs/DCollaboration.h"

namespace marrowfen {

namespace {

// All strips share these, so that a sound can be carried from one layer or riff to another. Null until first set.
DPublished<DMessagePtr> sStoreA;
DPublished<DMessagePtr> sStoreB;
DPublished<DMessagePtr> sLastPreset;

bool BelongsToSong(const std::string& stripPath)
{
    return stripPath.starts_with(kPathRiffPrefix) || stripPath.starts_with(kPathSongLayersRiff);
}

} // namespace

void DRiffLayerBay::WriteLayerSettings(const DMessagePtr& message, bool withLayerControls, bool withIcon)
{
    if (withLayerControls) {
        if (withIcon) {
            NormaliseIcon();
            mIcon->WriteMeta(message);
        }
        mGain->WriteMeta(message);
        mPanner->WriteMeta(message);
    }
    if (!IsSuspended())
        for (DEffectBay* effect : Inserts())
            effect->WriteMeta(message);
    // The children's keys begin with this strip's path. Under the common prefix another strip can
    // take them in, by the reverse swap in ReadLayerSettings.
    message->ReplaceKeyPrefix(Path(), kPresetKeyPrefix);
}

void DRiffLayerBay::ReadLayerSettings(const DMessagePtr& message)
{
    // The caller's message may sit in a store that other strips load from too. Swapping the prefix
    // in place would tie it to this strip's path, and the next strip to load it would not find its
    // keys.
    const auto settings = std::make_shared<DMessage>(*message);
    settings->ReplaceKeyPrefix(kPresetKeyPrefix, Path());

    mIcon->ReadMeta(settings);
    NormaliseIcon();
    mGain->ReadMeta(settings);
    mPanner->ReadMeta(settings);
    for (DEffectBay* effect : Inserts())
        effect->ReadMeta(settings);

    // The keys now begin with this strip's own path, so they tell which strip the settings are
    // for. The icon is taken out only after mIcon has read it above.
    if (DNode* bridge = DCollaboration::SyncTarget(); bridge && BelongsToSong(Path())) {
        settings->SetWhat(kMsgLayerSettings);
        settings->RemoveItem(mIcon->Path());
        SendMessage(bridge, settings);
    }
}

DMessagePtr DRiffLayerBay::CaptureEffects()
{
    const DMessagePtr effects = MakeMessage();
    // Gain, pan and icon stay out: the last argument counts only together with the layer controls,
    // which are off here.
    WriteLayerSettings(effects, false, true);
    return effects;
}

void DRiffLayerBay::SaveEffectPreset(const std::string& name, const std::string& subfolder)
{
    if (!AreAllEffectsBypassed())
        WriteMessageFile(CreateExportPresetFile(name + '.' + kEffectPresetExtension, subfolder), CaptureEffects());
}

void DRiffLayerBay::PostLoadChosenPreset()
{
    DNode* application = FindNode(kPathApp);
    if (!application)
        return LoadChosenPreset();
    // The notice came on the audio thread, and the preset is on the disk.
    application->Post([reference = DNodeRef(this)] {
        // This runs later, when the strip may be gone or on its way out, hence the reference and
        // both tests.
        if (auto* layer = reference.Get<DRiffLayerBay>(); layer && !layer->IsDetaching())
            layer->LoadChosenPreset();
    });
}

void DRiffLayerBay::LoadChosenPreset()
{
    if (mPresets->Equals(kNoPresetSelected))
        return;
    const DMessagePtr preset = mPresets->LoadSelectedPreset();
    // Cleared before the preset is judged, so that one that is turned down does not stay selected,
    // and a second posted call ends at the test above.
    mPresets->SetValue(kNoPresetSelected);
    // Even empty settings would switch the compressor's program off.
    if (preset->Items().empty() || preset->Has(kKeyBadMetaData))
        return;
    ReadLayerSettings(preset);
    // Only a preset that was applied gets here. It still has the common prefix, so
    // kCmdEffectReload can bring it back on another strip as well.
    sLastPreset.Set(preset);
}

void DRiffLayerBay::HandleEffectCommand(const std::string& command, const DMessagePtr& message)
{
    // A store that was never set gives null, and the strip then keeps its sound.
    const auto load = [this](const DPublished<DMessagePtr>& store) {
        if (const DMessagePtr settings = store.Copy())
            ReadLayerSettings(settings);
    };

    if (command == kCmdEffectStoreA) {
        sStoreA.Set(CaptureEffects());
    } else if (command == kCmdEffectStoreB) {
        sStoreB.Set(CaptureEffects());
    } else if (command == kCmdEffectLoadA) {
        load(sStoreA);
    } else if (command == kCmdEffectLoadB) {
        load(sStoreB);
    } else if (command == kCmdEffectReload) {
        load(sLastPreset);
    } else if (command == kCmdSaveEffectPreset || command == kCmdOpenEffectPreset) {
        // Only the application can ask for a file.
        const auto request = std::make_shared<DMessage>(*message);
        // Saving sends the strip's effects along; opening has none to send yet, and names the
        // strip that asked.
        if (command == kCmdSaveEffectPreset)
            WriteLayerSettings(request, false, true);
        else
            request->SetNode(kKeyLayer, this);
        SendMessageTo(kPathApp, request);
    }
}

} // namespace marrowfen
