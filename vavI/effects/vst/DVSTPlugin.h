#pragma once

#include "effects/vst/DPluginHostUI.h"
#include "effects/vst/PluginInterface.h"
#include "engine/DEngineSettings.h"

#include <pthread.h>

#include <atomic>
#include <vector>

namespace marrowfen {

struct DEffectBlock;

/// One loaded plug-in: its library, its instance, its settings file and its editor.
///
/// It is loaded, shown and destroyed on the main thread. The owner keeps Start, Stop, Restart, SetBlockSize and Process
/// from overlapping. The plug-in may call back on any thread.
class DVSTPlugin {
public:
    /// Null for whatever is not a working VST 2.4 plug-in. `editEnded` is called, on any thread, when the user lets go
    /// of a control in the editor.
    static std::unique_ptr<DVSTPlugin> Load(const std::string& path, int blockFrames, std::function<void()> editEnded);
    ~DVSTPlugin();

    /// Restores the settings and gets ready for blocks of up to `maxFrames`.
    void Start(int maxFrames, float sampleRate);
    void Stop();
    /// Has the plug-in forget the signal so far.
    void Restart();
    void SetBlockSize(int frames);
    /// Stereo in and out, whatever the plug-in's own channels: those it has beyond two hear silence and go unheard, and
    /// a mono output goes to both sides.
    void Process(const DEffectBlock& block);

    /// Does nothing before the first Start, when the plug-in still has its defaults. Throws DException.
    void SaveSettings();

    bool HasEditor() const { return mEffect->flags & vst::kHasEditor; }
    /// Opens the editor the first time. Throws DException when there can be no window.
    void ShowEditor(DPluginHostUI& ui, DNode* parentWindow);
    void HideEditor();

private:
    DVSTPlugin(const std::string& path, int blockFrames, std::function<void()> editEnded);

    bool Open(const std::string& path);
    vst::EntryPoint OpenLibrary(const std::string& path);
    std::string AskText(vst::Request request);
    void LogDescription();
    void LogAbilities();
    intptr_t Ask(vst::Request request, int32_t index = 0, intptr_t value = 0, void* pointer = nullptr, float real = 0);
    void SetRunning(bool running) { Ask(vst::Request::SetRunning, 0, running); }

    void RestoreSettings();
    void RestoreChunk();
    void RestoreParameters();
    void MakeChannelBuffers(int maxFrames);

    void OpenEditor(DPluginHostUI& ui, DNode* parentWindow);
    void CloseEditor();
    void IdleEditor();

    static intptr_t HostCallback(vst::Effect* effect, int32_t opcode, int32_t index, intptr_t value, void* pointer,
                                 float real);

    const std::string mName;
    const std::string mSettingsPath;
    const std::function<void()> mEditEnded;
    const pthread_t mMainThread = pthread_self();

    void* mLibrary = nullptr;
    vst::Effect* mEffect = nullptr;
    std::atomic<int> mBlockFrames;
    std::atomic<float> mSampleRate = kEngineSampleRate;
    bool mStarted = false;
    bool mSettingsRestored = false;

    // Plug-ins may write to their inputs, which other bays read too, so every channel has a buffer here.
    std::vector<float> mSamples;
    std::vector<float*> mInputs;
    std::vector<float*> mOutputs;

    std::unique_ptr<DPluginEditorWindow> mEditorWindow;
    bool mMayIdle = false; // Not while the editor opens, closes or is idling already.
};

} // namespace marrowfen
