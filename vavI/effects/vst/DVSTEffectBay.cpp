/*
 * Runs one plug-in as an effect and carries selector changes from notices over to the main thread.
 * A chosen entry passes through Select and SelectPlugin into a job for RemoteLoadPlugin, which
 * unloads the old plug-in, loads the new one and switches the effect on. CreateDSP then starts the
 * plug-in and asks the application for its editor. DeleteDSP saves the settings before it stops
 * the plug-in, so the DSP has to be stopped while mPlugin is still set.
 */
#include "effects/vst/DVSTEffectBay.h"

#include "dsp/TBuffer.h"
#include "effects/vst/DVSTPlugin.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/DebugLog.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/FileHelpers.h"

#include <utility>

namespace marrowfen {

namespace {

DNode* MainWindow()
{
    DPluginHostUI* ui = DPluginHostUI::Installed();
    return ui ? ui->MainWindow() : nullptr;
}

// The text is dropped without an installed UI or a parent window, so callers need not test for
// either.
void ShowMessage(DNode* parentWindow, const std::string& title, const std::string& text)
{
    if (DPluginHostUI* ui = DPluginHostUI::Installed(); ui && parentWindow)
        ui->ShowMessage(parentWindow, title, text);
}

void ShowCannotStart(DNode* parentWindow, const std::string& path)
{
    ShowMessage(parentWindow, "No Amp Selected",
                "This plugin cannot start. Please select another amp from the popup menu.\n\nIt is " + path + ".");
}

void StorePreference(const std::string& key, const std::string& value)
{
    if (DPreferences* preferences = DPreferences::Instance())
        preferences->SetUserSettings(MakeMessage(kMsgData, {{key, value}}));
}

} // namespace

DVSTEffectBay::DVSTEffectBay(std::string_view name) : DEffectBay(name)
{
    AddParameters({&mSelector});
    Observe({&mSelector});
    AddChannel("channel1");
    AddChannel("channel2");
    FindPlugins();
}

DVSTEffectBay::~DVSTEffectBay()
{
    // Stopped here because a virtual call from the base destructor would no longer reach this
    // class's DeleteDSP, which also needs mPlugin.
    StopDSP();
    mPlugin.reset();
}

void DVSTEffectBay::FindPlugins()
{
    mCatalogue = PluginCatalogue::Scan();
    std::vector<std::string> choices;
    for (const PluginCatalogue::Entry& entry : mCatalogue.entries)
        choices.push_back(entry.displayName);
    choices.insert(choices.end(), {kUnloadCurrent, kGetMoreAmps, kRefreshList, kSetPluginPath});
    mSelector.SetChoices(choices);
}

void DVSTEffectBay::WriteMeta(const DMessagePtr& message)
{
    // The base writes first, so that the name set below has the last word.
    DEffectBay::WriteMeta(message);
    // The selector may stand on kGetMoreAmps, which would lose the amplifier and open the store at every launch.
    if (const std::string loaded = mLoadedName.Copy(); IsSwitchedOn() && !loaded.empty())
        message->SetString(mSelector.Path(), loaded);
}

// Notices.

void DVSTEffectBay::TargetValueChanged(const DMessagePtr& message)
{
    DEffectBay::TargetValueChanged(message);
    // An unload wins over a selector entry in the same notice. The bypass is set at once, and only
    // the unloading waits for the main thread.
    if (message->Has(kKeyUnloadCurrent)) {
        SetBypass(true);
        OnMainThread([this] { RemoteUnloadPlugin(); });
    } else if (const auto entry = message->FindString(mSelector.Path())) {
        OnMainThread([this, entry] { Select(*entry); });
    } else if (!IsSwitchedOn()) {
        // Not once it is on again: a late notice would hide the editor that the start has just asked for.
        TellApplication(MakeCommand(Name(), {{kKeyHide, 1}}));
    }
}

// The work holds a plain this, so the job asks its node reference first: run after the bay has
// gone, or while it detaches, it does nothing.
DMessagePtr DVSTEffectBay::MakeJob(std::function<void()> work, const DNode* lockWindow) const
{
    return MakeFunctionMessage(
        [bay = DNodeRef(this), work = std::move(work)] {
            if (bay && !bay.Get()->IsDetaching())
                work();
        },
        lockWindow);
}

void DVSTEffectBay::OnMainThread(std::function<void()> work)
{
    TellApplication(MakeJob(std::move(work)));
}

void DVSTEffectBay::TellApplication(const DMessagePtr& message)
{
    SendMessage(FindApplication(), message);
}

// The selector.

void DVSTEffectBay::Select(const std::string& entry)
{
    if (entry == kUnloadCurrent) {
        RemoteUnloadPlugin();
    } else if (entry == kGetMoreAmps) {
        TellApplication(MakeMessage(kMsgGetMoreAmps));
    } else if (entry == kRefreshList) {
        SetBypass(true);
        // With the name forgotten, choosing the same plug-in later loads it afresh instead of
        // ending in SelectAgain.
        mLoadedName.Set({});
        FindPlugins();
    } else if (entry == kSetPluginPath) {
        SetBypass(true);
        mLoadedName.Set({});
        RemoteSelectPluginPath();
    } else if (!entry.empty() && entry == mLoadedName.Copy()) {
        // Behind the load, should that still be waiting.
        OnMainThread([this] { SelectAgain(); });
    } else {
        SelectPlugin(entry);
    }
}

void DVSTEffectBay::SelectAgain()
{
    // Choosing the same entry again loads nothing. With a plug-in there, the effect goes on and
    // the editor is asked for; without one, as after a failed load, the effect stays off and the
    // message is shown again.
    SetBypass(!mPlugin);
    if (mPlugin)
        TellApplication(MakeCommand(Name(), {{kKeyChosen, 1}}));
    else
        ShowCannotStart(MainWindow(), ChosenPath());
}

std::string DVSTEffectBay::ChosenPath() const
{
    const PluginCatalogue::Entry* listed = mCatalogue.Find(mLoadedName.Copy());
    return listed ? listed->path : mLoadedName.Copy();
}

void DVSTEffectBay::SelectPlugin(const std::string& entry)
{
    if (const PluginCatalogue::Entry* listed = mCatalogue.Find(entry)) {
        // Set before the load is tried, so that a second choice of the entry is recognised while
        // the job waits, and a failure can still be told with its path.
        mLoadedName.Set(entry);
        // The path is copied into the job, as a new scan may replace the catalogue, and with it
        // the listed entry, before the job runs.
        const DMessagePtr load = MakeJob([this, path = listed->path] { RemoteLoadPlugin(path); }, MainWindow());
        load->SetString(kKeyStatus, "Loading AMP plugin: " + entry);
        TellApplication(load);
    }
    // Sent whether or not the entry was listed.
    NotifyObservers(MakeMessage(kMsgValueChanged, {{Path(), kEffectsChanged}}));
}

void DVSTEffectBay::RemoteSelectPluginPath()
{
    DPluginHostUI* ui = DPluginHostUI::Installed();
    std::optional<std::string> folder;
    // Asks again while the answer is no directory. A cancelled choice, or no UI, leaves the folder
    // empty and ends the loop after one pass, with the list as it was; the window is unlocked
    // after each pass.
    do {
        if (ui)
            folder = ui->ChooseFolder(ui->MainWindow(), "Select Plugin Path", mCatalogue.folder);
        TellApplication(MakeMessage(kMsgUnlockWindow, {{kKeySource, "DVSTEffectBay::RemoteSelectPluginPath"}}));
    } while (folder && !IsDirectory(*folder));

    if (folder) {
        StorePreference(kPrefPluginsPath, *folder);
        FindPlugins();
    }
}

// Loading and unloading.

void DVSTEffectBay::RemoteLoadPlugin(const std::string& path)
{
    if (LoadPlugin(path)) {
        // Set before the effect goes on, because the start that follows takes the flag in
        // CreateDSP.
        mJustChosen = true;
        SetBypass(false);
    } else {
        ShowCannotStart(MainWindow(), path); // Else the amp would stay off for a reason that only the log gives.
    }
}

bool DVSTEffectBay::LoadPlugin(const std::string& path)
{
    // The old plug-in goes first, so a failed load leaves the bay with none and switched off.
    UnloadPlugin();
    // Loading happens before the lock is taken, so that the audio thread waits for no more than
    // the move of a pointer. The callback leaves the saving to the main thread.
    auto plugin = DVSTPlugin::Load(path, mMaxFrames, [this] { OnMainThread([this] { SaveSettings(); }); });
    if (!plugin)
        return false;
    {
        const DScopedLock lock(DSPLock());
        mPlugin = std::move(plugin);
    }
    // Reached only after a successful load, so a plug-in that fails does not replace the stored
    // choice.
    StorePreference(mSelector.Path(), mSelector.GetValue());
    DebugLog("VST EFFECT BAY LOADED\n");
    return true;
}

// Also forgets the name, so that WriteMeta no longer puts it in. LoadPlugin calls UnloadPlugin
// instead, as it has to keep the name that SelectPlugin has just set.
void DVSTEffectBay::RemoteUnloadPlugin()
{
    UnloadPlugin();
    mLoadedName.Set({});
}

void DVSTEffectBay::UnloadPlugin()
{
    // Closing a plug-in can take long, so that waits until the lock, which the audio thread takes too, is free again.
    std::unique_ptr<DVSTPlugin> leaving;
    SetBypass(true);
    // Declared after the leaving pointer and therefore destroyed before it: the lock opens first,
    // and then the plug-in closes.
    const DScopedLock lock(DSPLock());
    // Has to come before the move, since DeleteDSP saves and stops through mPlugin.
    StopDSP();
    leaving = std::move(mPlugin);
}

void DVSTEffectBay::SaveSettings()
{
    try {
        if (mPlugin)
            mPlugin->SaveSettings();
    } catch (const DException& error) {
        DException::Report(error); // A full disk must not keep the plug-in from being stopped.
    }
}

// The sound.

void DVSTEffectBay::Init(const DMessagePtr& settings)
{
    // Kept for LoadPlugin, which may run on another thread; it is 0 until the first Init.
    mMaxFrames = DEngineSettings::From(settings).maxFrames;
}

void DVSTEffectBay::CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr&)
{
    if (!mPlugin) {
        DebugLog("VST EFFECT\tBAY: no\teffect avalaible\n");
        return SetBypass(true);
    }
    DebugLog("VST EFFECT\tBAY: init effect\n");
    mPlugin->Start(static_cast<int>(maxFrames), sampleRate);
    // The exchange reads and clears the flag in one step, so one chosen load marks one start with
    // kKeyChosen, and later starts send the plain command.
    TellApplication(mJustChosen.exchange(false) ? MakeCommand(Name(), {{kKeyChosen, 1}}) : MakeCommand(Name()));
}

void DVSTEffectBay::DeleteDSP()
{
    SaveSettings();
    if (mPlugin)
        mPlugin->Stop();
}

void DVSTEffectBay::ResetDSP()
{
    // A riff's start resets it on the audio thread; what the plug-in does then is beyond our promise, as in a block.
    const DAudioTransition pluginsOwnWork;
    if (mPlugin)
        mPlugin->Restart();
}

void DVSTEffectBay::SetBlockSize(unsigned frames)
{
    if (mPlugin)
        mPlugin->SetBlockSize(static_cast<int>(frames));
}

void DVSTEffectBay::EffectProcess(const DEffectBlock& block)
{
    // What a plug-in does inside is its maker's affair, and beyond our promise.
    const DAudioTransition pluginsOwnWork;
    if (mPlugin)
        return mPlugin->Process(block);
    // Without a plug-in the input passes through unchanged, so the outputs are still written.
    for (unsigned channel = 0; channel < kEffectChannels; ++channel)
        block.outputs[channel]->Copy(*block.inputs[channel]);
}

// The editor.

void DVSTEffectBay::ShowEditor(DNode* parentWindow)
{
    DPluginHostUI* ui = DPluginHostUI::Installed();
    if (IsBypassed() || !ui)
        return;
    if (!mPlugin)
        return SetBypass(true);
    if (!mPlugin->HasEditor())
        return ShowPluginError(parentWindow, PluginError::NoEditor);
    // CreateEditorWindow throws when there can be no window; that too ends in the plug-in being
    // unloaded.
    try {
        mPlugin->ShowEditor(*ui, parentWindow);
    } catch (const DException& error) {
        DException::Log(error);
        ShowPluginError(parentWindow, PluginError::CannotStart);
    }
}

void DVSTEffectBay::HideEditor(DNode*)
{
    if (mPlugin)
        mPlugin->HideEditor();
}

// Unloads for either error but leaves mLoadedName, from which ChosenPath still finds the path.
// Choosing the entry again then leads to SelectAgain and its message.
void DVSTEffectBay::ShowPluginError(DNode* parentWindow, PluginError error)
{
    UnloadPlugin();
    if (error == PluginError::NoEditor) {
        DebugLog("VST EFFECT BAY: no editor \n");
        ShowMessage(parentWindow, "No Editor",
                    "This plugin does not have an editor.  Please select a different plugin.");
    } else {
        DebugLog("VST EFFECT BAY: cannot load\n");
        ShowCannotStart(parentWindow, ChosenPath());
    }
}

} // namespace marrowfen
