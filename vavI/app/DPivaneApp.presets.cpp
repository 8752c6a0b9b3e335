// The loop slots, and the presets that are opened and saved as files. Jobs, all of them.

#include "app/DPivaneApp.h"

#include "backing/DMultiRexBay.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "riffs/DRiffBay.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "windowing/dialogs/DFileDialog.h"
#include "windowing/dialogs/DMessageDialog.h"

namespace marrowfen {

namespace {

// Puts loop files into the slots of a riff's rex bay, and opens and saves effect and backup
// presets through file dialogs. Opening or clearing a slot works on the current riff and throws
// when the message names no slot, while a missing loop file is put back into the bay that its
// message carries. The preset jobs take their layer or riff from the message and run wholly inside
// Succeeds, dialog included, so a failure ends in the log and a notice. Opening a preset marks the
// song as modified; saving one does not.
constexpr char kLoopPatterns[] = "*.rx2;*.rex;*.wav";
constexpr char kPresetPattern[] = "*.fgp";
constexpr char kEffectPresetType[] = "Fretgrove Effect Preset";
constexpr char kBackupPresetType[] = "Fretgrove Backup Preset";

// Gives back the folder it was given, once it has been created, so that a dialog can start there.
// The text in error becomes the exception's message.
std::string ExistingFolder(const std::string& folder, const char* error)
{
    if (!DPath::CreateFolder(folder))
        throw DException(error);
    return folder;
}

/// Null when the path names no file. Throws for a file that is no preset.
DMessagePtr ReadPreset(const std::string& path)
{
    if (!DPath::IsFile(path))
        return nullptr;
    const DMessagePtr preset = ReadMessageFile(path);
    // ReadMessageFile can mark a bad file with this key in the message it returns. Without the
    // check, such a message would be applied to the layer or riff as if it were a preset.
    if (preset->Has(kKeyBadMetaData))
        throw DException("Not a preset: " + path);
    return preset;
}

/// False when the action throws; the failure is logged.
bool Succeeds(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception&) {
        // FromCurrent needs the exception that is being handled, so this must stay inside the
        // catch block.
        DException::Log(DException::FromCurrent());
        return false;
    }
}

} // namespace

// Loop slots.

DMultiRexBay* DPivaneApp::GetCurrentRexBay() const
{
    const DRiffBay* riff = mGraph.switcher->GetCurrentRiff();
    // Null both without a current riff and for a riff that has no rex bay, so callers need one
    // check only.
    return riff ? riff->GetRexBay() : nullptr;
}

void DPivaneApp::OpenRexFile(const DMessagePtr& message)
{
    const auto status = ShowStatus("LOADING REX...");
    // Taken before the dialog opens, so the file goes to the bay that was current when the job
    // began, even if another riff has been selected by the time a file is chosen.
    const DNodeRef bay(GetCurrentRexBay());
    const auto slot = message->FindInt32(kKeyRexSlot);
    if (!slot)
        throw DException("DMessage does not contain the proper data.");
    // Without a bay there is nowhere to put a file, so the user is not asked for one.
    if (!bay.Get<DMultiRexBay>())
        return;

    const std::string path =
        ShowOpenDialog("Select a rex file", GetUserPath(kPrefRexPath), kLoopPatterns, "Rex File", GetMainWindow());
    if (!path.empty())
        mLoopFiles.Open(bay.Get<DMultiRexBay>(), *slot, path);
}

void DPivaneApp::ClearRexSlot(const DMessagePtr& message)
{
    const auto slot = message->FindInt32(kKeyRexSlot);
    if (!slot)
        throw DException("DMessage doesn't contain the proper data.");
    if (DMultiRexBay* bay = GetCurrentRexBay())
        bay->ClearRex(*slot);
}

// Looks for a loop file that was not at its path. If it is found, the slot is loaded from the new
// place; if not, the slot is cleared.
void DPivaneApp::FindMissingRexFile(const DMessagePtr& message)
{
    const auto missing = message->FindString(kKeyPath);
    if (!missing || !message->GetNode(kKeyRexBay))
        return;
    const auto status = ShowStatus("FINDING REX...");
    const std::string found = mLoopFiles.Locate(*missing);

    auto* bay = message->GetNode<DMultiRexBay>(kKeyRexBay);
    // A message without a slot number means slot 0 here, where the other two slot jobs throw.
    const int slot = message->Int32Or(kKeyRexSlot, 0);
    if (!found.empty())
        mLoopFiles.Open(bay, slot, found);
    else if (bay)
        bay->ClearRex(slot);
}

// Presets.

void DPivaneApp::OpenEffectPreset(const DMessagePtr& message)
{
    // An early return inside the lambda counts as success, so a cancelled dialog or a missing
    // layer shows no notice. Only an exception does, and that includes a preset folder that could
    // not be created.
    const auto open = [&] {
        const DMessagePtr preset = ReadPreset(ShowOpenDialog("Open an effect preset", GetEffectPresetFolder(),
                                                             kPresetPattern, kEffectPresetType, GetMainWindow()));
        auto* layer = message->GetNode<DRiffLayerBay>(kKeyLayer);
        if (!preset || !layer)
            return;
        layer->ReadLayerSettings(preset);
        // After the settings are read, so a read that throws does not mark the song.
        MarkModified(Path());
    };
    if (!Succeeds(open))
        mSteps.ShowNotice("Preset Problem", "Fretgrove was unable to load the specified effect preset.\n");
}

// The message is itself the preset and is written whole, so its sender must have filled it with
// the layer's settings.
void DPivaneApp::SaveEffectPreset(const DMessagePtr& message)
{
    const auto save = [&] {
        const std::string path = ShowSaveDialog("Save an effect preset", GetEffectPresetFolder(), kPresetPattern,
                                                kEffectPresetType, GetMainWindow());
        if (!path.empty())
            WriteMessageFile(path, message);
    };
    if (!Succeeds(save))
        mSteps.ShowNotice("Preset Problem",
                          "Fretgrove was unable to store the effect preset in the specified location.\n");
}

void DPivaneApp::OpenBackupPreset(const DMessagePtr& message)
{
    const auto open = [&] {
        const DMessagePtr preset = ReadPreset(ShowOpenDialog("Open an backup preset", GetBackupPresetFolder(),
                                                             kPresetPattern, kBackupPresetType, GetMainWindow()));
        auto* riff = message->GetNode<DRiffBay>(kKeyRiff);
        if (!preset || !riff)
            return;
        // Reached only with both a readable preset and a riff; the song is marked once this has
        // returned.
        riff->ApplyBackup(preset);
        MarkModified(Path());
    };
    if (!Succeeds(open))
        mSteps.ShowNotice("Preset Problem", "Fretgrove is unable to load the specified backup preset.\n");
}

// Unlike an effect preset, the content is not in the message: the riff writes its backup after the
// dialog closes, so the file holds the riff's state at that moment.
void DPivaneApp::SaveBackupPreset(const DMessagePtr& message)
{
    const auto save = [&] {
        const std::string path = ShowSaveDialog("Save a backup preset", GetBackupPresetFolder(), kPresetPattern,
                                                kBackupPresetType, GetMainWindow());
        auto* riff = message->GetNode<DRiffBay>(kKeyRiff);
        if (!path.empty() && riff)
            WriteMessageFile(path, riff->WriteBackup());
    };
    if (!Succeeds(save))
        mSteps.ShowNotice("Preset Problem",
                          "Fretgrove was unable to store the backup preset in the specified location.\n");
}

std::string DPivaneApp::GetEffectPresetFolder()
{
    return ExistingFolder(GetEffectPresetsFolder(), "Unable to create Effect Preset Path!");
}

std::string DPivaneApp::GetBackupPresetFolder()
{
    return ExistingFolder(GetBackupPresetsFolder(), "Unable to create Backup Preset Path!");
}

// Only looked up, not created, unlike the two folders for the user's own presets.
std::string DPivaneApp::GetFactoryEffectPresetFolder()
{
    return GetFactoryEffectPresetsFolder();
}

std::string DPivaneApp::GetFactoryBackupPresetFolder()
{
    return GetFactoryBackupPresetsFolder();
}

} // namespace marrowfen
