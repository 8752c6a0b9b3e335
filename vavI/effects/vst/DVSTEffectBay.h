#pragma once

#include "effects/DEffectBay.h"
#include "effects/EffectsMessages.h"
#include "effects/vst/PluginCatalogue.h"

namespace marrowfen {

class DVSTPlugin;

/// The amplifier of the input: an effect that hosts one VST 2 plug-in on "channel1" and "channel2".
///
/// Choosing an entry of the node "plugin" loads that plug-in, restores its settings and switches the effect on. The
/// settings are saved whenever it stops, and when the user ends an edit. The bay asks the application to show the
/// editor with a command named like the bay, and to hide it with the same command and kKeyHide. A value notice with
/// kKeyUnloadCurrent has it unload.
///
/// Threads. Notices arrive on the engine's thread and are passed on to the main thread, where the bay is made and
/// destroyed and where all the operations below belong. Windows and dialogs come from DPluginHostUI.
class DVSTEffectBay : public DEffectBay {
public:
    // The entries that follow the plug-ins in the selector.
    static constexpr char kUnloadCurrent[] = "*Unload Current*";
    static constexpr char kGetMoreAmps[] = "*Get More Amps*";
    static constexpr char kRefreshList[] = "*Refresh List*";
    static constexpr char kSetPluginPath[] = "*Set Plugin Path*";

    explicit DVSTEffectBay(std::string_view name);
    ~DVSTEffectBay() override;

    DControlStringNode& PluginNode() { return mSelector; }
    bool HasPlugin() const { return mPlugin != nullptr; }

    /// Fills the selector from the plug-in folder.
    void FindPlugins();
    /// Unloads, and then loads a ".so" file or a ".vst" folder. The effect is left switched off.
    bool LoadPlugin(const std::string& path);
    /// Switches off, saves, closes the editor and unloads, all before it returns. Call it before the windows go.
    void UnloadPlugin();
    void SaveSettings();

    void ShowEditor(DNode* parentWindow) override;
    void HideEditor(DNode* parentWindow) override;

    void WriteMeta(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;
    void Init(const DMessagePtr& settings) override;

protected:
    void CreateDSP(unsigned maxFrames, float sampleRate, const DMessagePtr& settings) override;
    void DeleteDSP() override;
    void ResetDSP() override;
    void SetBlockSize(unsigned frames) override;
    void EffectProcess(const DEffectBlock& block) override;

private:
    enum class PluginError { CannotStart, NoEditor };

    DMessagePtr MakeJob(std::function<void()> work, const DNode* lockWindow = nullptr) const;
    void OnMainThread(std::function<void()> work);
    void TellApplication(const DMessagePtr& message);

    void Select(const std::string& entry);
    void SelectAgain();
    void SelectPlugin(const std::string& entry);
    void RemoteLoadPlugin(const std::string& path);
    void RemoteUnloadPlugin();
    void RemoteSelectPluginPath();
    void ShowPluginError(DNode* parentWindow, PluginError error);
    /// The file of the plug-in chosen last, or its entry in the menu if the list has lost it.
    std::string ChosenPath() const;

    DControlStringNode mSelector{"plugin", ""};
    PluginCatalogue mCatalogue;
    DPublished<std::string> mLoadedName; // The entry that was last chosen, whether or not it loaded.
    std::atomic<int> mMaxFrames = 0;
    /// From a load that the musician asked for until its start is told.
    std::atomic<bool> mJustChosen = false;
    std::unique_ptr<DVSTPlugin> mPlugin; // Replaced on the main thread, under DSPLock.
};

} // namespace marrowfen
