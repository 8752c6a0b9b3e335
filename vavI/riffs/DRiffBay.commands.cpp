// The commands of the riff's panels, and the backup presets that most of them are about.

#include "riffs/DRiffBay.h"

#include "backing/DMultiRexBay.h"
#include "backing/DReWireBay.h"
#include "backing/drums/DDrummerBay.h"
#include "backing/drums/DMetronome.h"
#include "foundation/ScopeGuard.h"
#include "foundation/parameters/DPresetManager.h"
#include "riffs/DCollaboration.h"
#include "riffs/layers/DRiffLayerBay.h"

namespace marrowfen {

namespace {

/// Shared by all riffs, so that a backing can be carried from one to another. A stored message is never changed.
struct BackupSlots {
    DPublished<DMessagePtr> a;
    DPublished<DMessagePtr> b;
    DPublished<DMessagePtr> lastApplied;
};

BackupSlots& Slots()
{
    static BackupSlots slots;
    return slots;
}

} // namespace

void DRiffBay::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    if (command == kCmdDeleteAllLayers) {
        DeleteAllLayers();
    } else if (command == kCmdUnsoloAll) {
        for (const int number : ActiveLayers())
            mLayers[number]->SetSolo(false);
    } else if (command == kCmdBackupStoreA) {
        Slots().a.Set(WriteBackup());
    } else if (command == kCmdBackupStoreB) {
        Slots().b.Set(WriteBackup());
    } else if (command == kCmdBackupLoadA) {
        ApplyBackup(Slots().a.Copy());
    } else if (command == kCmdBackupLoadB) {
        ApplyBackup(Slots().b.Copy());
    } else if (command == kCmdBackupReload) {
        ApplyBackup(Slots().lastApplied.Copy());
    } else if (command == kCmdSaveBackupPreset || command == kCmdOpenBackupPreset) {
        AskApplicationAbout(*message);
    }
}

void DRiffBay::AskApplicationAbout(const DMessage& command)
{
    const auto request = std::make_shared<DMessage>(command);
    request->SetNode(kKeyRiff, this);
    SendMessageTo(kPathApp, request);
}

DMessagePtr DRiffBay::WriteBackup()
{
    const DMessagePtr preset = MakeMessage();
    for (DNode* instrument : std::initializer_list<DNode*>{mRexBay, mReWireBay, mDrummerBay, mMetronome})
        if (instrument)
            instrument->WriteMeta(preset);
    preset->ReplaceKeyPrefix(Path(), kPresetKeyPrefix);
    return preset;
}

void DRiffBay::ApplyBackup(const DMessagePtr& preset)
{
    if (!preset)
        return;
    const auto values = std::make_shared<DMessage>(*preset);
    values->SetWhat(kMsgReadMeta);
    values->ReplaceKeyPrefix(kPresetKeyPrefix, Path());
    Slots().lastApplied.Set(values);

    // Each gets its own copy, because reading saved values can rename their keys.
    SendMessage(this, std::make_shared<DMessage>(*values));
    if (DNode* bridge = DCollaboration::SyncTarget(); bridge && Path().starts_with(kPathRiffPrefix))
        SendMessage(bridge, std::make_shared<DMessage>(*values));
}

void DRiffBay::ApplyChosenBackup()
{
    DNode* application = FindNode(kPathApp);
    if (!application || mBackupPresets->Equals(kNoPresetSelected))
        return;
    // The notice came on the audio thread, and the preset is on the disk.
    application->Post([reference = DNodeRef(this)] {
        auto* riff = reference.Get<DRiffBay>();
        if (!riff || riff->IsDetaching() || riff->mBackupPresets->Equals(kNoPresetSelected))
            return;
        const ScopeGuard deselect([&] { riff->mBackupPresets->SetValue(kNoPresetSelected); });
        riff->ApplyBackup(riff->mBackupPresets->LoadSelectedPreset());
    });
}

} // namespace marrowfen
