// The table of the user's commands. DAppCommands handles them; the plain jobs are the application's operations.

#include "app/DPivaneApp.h"

#include "collaboration/CollaborationMessages.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/SongMessages.h"
#include "screens/ScreensMessages.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "windowing/WebPages.h"
#include "windowing/WindowingMessages.h"

namespace marrowfen {

namespace {

constexpr char kCmdAmp[] = "AMP";

// A row of the tables below: a command that HandleCommand answers by posting the job under the
// label, rather than by calling a handler directly.
struct LockedJob {
    // A view does not own its text, so rows must name constants that last as long as the program.
    std::string_view command;
    DPivaneApp::Operation job;
    const char* label;
};

/// These need no preparation: the job gets the command's message.
constexpr LockedJob kPlainJobs[] = {
    {kCmdDeleteLayer, &DPivaneApp::DeleteLayer, "Delete Layer"},
    {kCmdOpenEffectPreset, &DPivaneApp::OpenEffectPreset, "Load Effect Preset"},
    {kCmdSaveEffectPreset, &DPivaneApp::SaveEffectPreset, "Save Effect Preset"},
    {kCmdOpenBackupPreset, &DPivaneApp::OpenBackupPreset, "Load Backup Preset"},
    {kCmdSaveBackupPreset, &DPivaneApp::SaveBackupPreset, "Save Backup Preset"},
};

/// Here the number of a loop slot follows the command's name.
constexpr LockedJob kSlotJobs[] = {
    {kCmdOpenRex, &DPivaneApp::OpenRexFile, "Open Rex"},
    {kCmdClearRex, &DPivaneApp::ClearRexSlot, "Clear Rex"},
};

} // namespace

// Looks the command up in three tables in turn, and the first match ends the search, so an earlier
// row wins over a later one of the same name. Handlers in the first table are called at once; rows
// of the other two become locked jobs. A command found nowhere is ignored without a notice.
void DPivaneApp::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    struct Entry {
        std::string_view command;
        void (DAppCommands::*handler)(const DMessagePtr&);
    };
    // Several commands may share a handler, as kCmdNew and kCmdNewSong do. A new command that
    // needs a question or other preparation before its job belongs here; one that can go straight
    // to a job fits kPlainJobs.
    static constexpr Entry kCommands[] = {
        {kCmdNewSong, &DAppCommands::OnNewSong},
        {kCmdNew, &DAppCommands::OnNewSong},
        {kCmdOpenSong, &DAppCommands::OnOpenSong},
        {kCmdOpen, &DAppCommands::OnOpenSong},
        {kCmdSaveSong, &DAppCommands::OnSaveSong},
        {kCmdSave, &DAppCommands::OnSaveSong},
        {kCmdSaveSongAs, &DAppCommands::OnSaveSongAs},
        {kCmdSaveAs, &DAppCommands::OnSaveSongAs},
        {kCmdMixSong, &DAppCommands::OnMixSong},
        {kCmdSongbeam, &DAppCommands::OnSongbeam},
        {kCmdSongFailed, &DAppCommands::OnSongFailed},
        {kCmdLogin, &DAppCommands::OnLogin},
        {kCmdLogout, &DAppCommands::OnLogout},

        {kCmdNewRiff, &DAppCommands::OnNewRiff},
        {kCmdOpenRiff, &DAppCommands::OnOpenRiff},
        {kCmdSaveRiff, &DAppCommands::OnSaveRiff},
        {kCmdCopyRiff, &DAppCommands::OnCopyRiff},
        {kCmdDeleteRiff, &DAppCommands::OnDeleteRiff},
        {kCmdDeleteAllLayers, &DAppCommands::OnDeleteAllLayers},
        {kCmdDuplicateLayer, &DAppCommands::OnDuplicateLayer},
        {kCmdLayerLimit, &DAppCommands::OnLayerLimit},

        {kCmdAudioSetup, &DAppCommands::OnAudioSetup},
        {kCmdSelectTempPath, &DAppCommands::OnSelectTempPath},
        {kCmdSetUseFloat, &DAppCommands::OnSetUseFloat},
        {kCmdSetShouldDrumStream, &DAppCommands::OnSetDrumStreaming},
        {kCmdAmp, &DAppCommands::OnAmp},
        {kCmdWalkThrough, &DAppCommands::OnStartTour},
        {kCmdEndWalkThrough, &DAppCommands::OnEndTour},
        {kCmdHelp, &DAppCommands::OnHelp},
    };

    // Comes before the lookup, so that a refusal covers the job tables as well as the handlers.
    if (mCommands.RefusesCommand(message))
        return;
    for (const Entry& entry : kCommands)
        if (command == entry.command)
            return (mCommands.*entry.handler)(message);
    for (const LockedJob& entry : kPlainJobs)
        if (command == entry.command)
            return PostLockedJob(entry.job, message, entry.label);
    // The slot number follows the name directly: for slot 1, kCmdOpenRex with "1" appended is
    // compared. The job then gets a fresh message holding just that slot number, not the command's
    // own message. Slots run from 0 to kLoopSlots - 1, and a higher number matches nothing.
    for (const LockedJob& entry : kSlotJobs)
        for (int slot = 0; slot < DRiffBay::kLoopSlots; ++slot)
            if (command == std::string(entry.command) + std::to_string(slot))
                return PostLockedJob(entry.job, MakeMessage(kMsgData, {{kKeyRexSlot, slot}}), entry.label);
}

void DPivaneApp::OpenHelp(const std::string& topic)
{
    OpenURLInBrowser(HelpAddress(topic));
}

} // namespace marrowfen
