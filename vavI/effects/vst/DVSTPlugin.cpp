/*
 * Hosts one VST 2 plug-in as a stereo effect. Load opens the shared library, has its entry point
 * make the effect record and checks that record. From then on Ask carries requests to the
 * plug-in's dispatcher, audio and single parameters go through function pointers in the record,
 * and the plug-in's own questions arrive at HostCallback. Start has to come before Process,
 * because it makes the channel buffers; it also restores what SaveSettings wrote in an earlier
 * session. Block size and sample rate are atomic, since the callback may read them on a different
 * thread from the one that sets them.
 */
#include "effects/vst/DVSTPlugin.h"

#include "dsp/TBuffer.h"
#include "effects/DEffectBay.h"
#include "foundation/DException.h"
#include "foundation/DebugLog.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace marrowfen {

using vst::HostRequest;
using vst::Request;

namespace {

constexpr intptr_t kHostVersion = 2600;
constexpr intptr_t kEnglish = 1;
constexpr int32_t kCurrentProgramChunk = 1;
constexpr size_t kTextCapacity = 256;
/// Without an audio device there are no blocks, but plug-ins take a size of 0 badly.
constexpr int kBlockFramesWithoutDevice = 512;

constexpr const char* kLoggedAbilities[] = {
    "sendVstEvents",      "sendVstMidiEvent", "receiveVstEvents", "receiveVstMidiEvent",
    "receiveVstTimeInfo", "offline",          "midiProgramNames", "bypass"};

// These get a definite no, -1, from AnswerCanDo. Any other ability gets 0, which in VST 2 means
// "don't know".
constexpr std::string_view kWhatTheHostCannotDo[] = {"sendVstEvents",
                                                     "sendVstMidiEvent",
                                                     "sendVstTimeInfo",
                                                     "receiveVstEvents",
                                                     "receiveVstMidiEvent",
                                                     "reportConnectionChanges",
                                                     "acceptIOChanges",
                                                     "sizeWindow",
                                                     "offline",
                                                     "openFileSelector",
                                                     "closeFileSelector",
                                                     "startStopProcess",
                                                     "shellCategory",
                                                     "sendVstMidiEventFlagIsRealtime"};

/// The block size for a plug-in that asks while it is being opened, before its record points at its host.
thread_local int blockFramesWhileOpening = 0;

// A size of 0 or less becomes 512, while 256 stays 256.
int UsableBlockFrames(int frames)
{
    return frames > 0 ? frames : kBlockFramesWithoutDevice;
}

/// A bundle may carry other libraries besides the plug-in's own.
std::vector<std::string> LibrariesOf(const std::string& path)
{
    // A plain file is its own only candidate. A folder without any ".so" below it gives an empty
    // list, and then OpenLibrary finds no entry point.
    if (!IsDirectory(path))
        return {path};
    std::vector<std::string> libraries;
    ListFilesRecursive(WithTrailingSlash(path) + "*.so", libraries);
    return libraries;
}

intptr_t AnswerText(void* destination, const char* text)
{
    if (destination)
        std::strcpy(static_cast<char*>(destination), text);
    return 0;
}

intptr_t AnswerCanDo(const char* ability)
{
    // The table holds string views, so this compares characters and not addresses. The null test
    // has to come first, as a view cannot be made from a null pointer.
    return ability && std::count(std::begin(kWhatTheHostCannotDo), std::end(kWhatTheHostCannotDo), ability) ? -1 : 0;
}

} // namespace

// Loading.

std::unique_ptr<DVSTPlugin> DVSTPlugin::Load(const std::string& path, int blockFrames, std::function<void()> editEnded)
{
    if (!DPath::Exists(path))
        return nullptr;
    DebugLog("VST EFFECT BAY LOADING : %s\n", path);
    std::unique_ptr<DVSTPlugin> plugin(new DVSTPlugin(path, blockFrames, std::move(editEnded)));
    // When Open fails, the half-opened object is destroyed on return, and its destructor undoes as
    // much as Open had achieved.
    return plugin->Open(path) ? std::move(plugin) : nullptr;
}

// The settings path is built from mName, so mName must stay declared before mSettingsPath in the
// class.
DVSTPlugin::DVSTPlugin(const std::string& path, int blockFrames, std::function<void()> editEnded)
    : mName(FileNameOf(path)),
      mSettingsPath(DPath::VSTSettingsFolder() + mName),
      mEditEnded(std::move(editEnded)),
      mBlockFrames(UsableBlockFrames(blockFrames))
{
}

DVSTPlugin::~DVSTPlugin()
{
    // The order matters: the editor goes while the instance still exists, processing stops before
    // Close, and after Close the record may no longer be used. The library goes last because the
    // plug-in's code lives in it. Without a valid record there is only the library to unload.
    if (mEffect) {
        CloseEditor();
        Stop();
        Ask(Request::Close);
    }
    if (mLibrary) {
        DebugLog("VST EFFECT BAY UNLOADING\n");
        dlclose(mLibrary);
        DebugLog("VST EFFECT BAY UNLOADED\n");
    }
}

bool DVSTPlugin::Open(const std::string& path)
{
    const vst::EntryPoint entryPoint = OpenLibrary(path);
    if (!entryPoint)
        return false;

    // The plug-in may ask for the block size inside its entry point or while it handles Open, when
    // hostData does not lead here yet. HostCallback answers from this variable then, and the guard
    // clears it on each way out.
    blockFramesWhileOpening = mBlockFrames;
    const ScopeGuard opened([] { blockFramesWhileOpening = 0; });
    vst::Effect* effect = entryPoint(&HostCallback);
    // A record without the magic number is not kept in mEffect, so the destructor will not call
    // through it.
    if (!effect || effect->magic != vst::kMagic)
        return false;
    // From here on the destructor sends Close, even if the version check below turns the plug-in
    // down.
    mEffect = effect;
    Ask(Request::Open);
    // Until this line HostCallback sees no plug-in object, so questions during Open get the
    // engine's default sample rate and the block size stored above.
    mEffect->hostData = this;

    LogDescription();
    const intptr_t version = Ask(Request::GetInterfaceVersion);
    DebugLog("VST EFFECT BAY: VstVersion = %d\n", version);
    // Process calls processReplacing without testing it, so a plug-in that lacks it is refused
    // here.
    if (version < vst::kVersion || !mEffect->processReplacing)
        return false;
    LogAbilities();
    return true;
}

// The first library with either entry point wins and stays open in mLibrary; those tried before it
// are closed again. One that cannot be loaded is logged and skipped, so it does not spoil the rest
// of a bundle.
vst::EntryPoint DVSTPlugin::OpenLibrary(const std::string& path)
{
    for (const std::string& file : LibrariesOf(path)) {
        // RTLD_NOW makes unresolved functions fail here instead of at their first call during
        // playback. RTLD_LOCAL keeps the plug-in's symbols from being used to resolve those of
        // libraries loaded later.
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            DebugLog("VST EFFECT BAY: %s\n", dlerror());
            continue;
        }
        for (const char* name : {"VSTPluginMain", "main"}) {
            if (void* entryPoint = dlsym(library, name)) {
                mLibrary = library;
                return reinterpret_cast<vst::EntryPoint>(entryPoint);
            }
        }
        dlclose(library);
    }
    return nullptr;
}

// There is no null test, so mEffect must be set before any request is made.
intptr_t DVSTPlugin::Ask(Request request, int32_t index, intptr_t value, void* pointer, float real)
{
    return mEffect->dispatch(mEffect, static_cast<int32_t>(request), index, value, pointer, real);
}

std::string DVSTPlugin::AskText(Request request)
{
    // The buffer starts as zeros, so a plug-in that writes nothing yields an empty string. The
    // extra byte keeps a text of 256 characters terminated.
    char text[kTextCapacity + 1] = {};
    Ask(request, 0, 0, text);
    return text;
}

void DVSTPlugin::LogDescription()
{
    DebugLog("VST EFFECT BAY: Name = '%s', Vendor = '%s', Product = '%s'\n", AskText(Request::GetName),
             AskText(Request::GetVendor), AskText(Request::GetProduct));
    DebugLog("VST EFFECT BAY: numPrograms = %d, numParams = %d, numInputs = %d, numOutputs = %d\n",
             mEffect->programCount, mEffect->parameterCount, mEffect->inputCount, mEffect->outputCount);
}

void DVSTPlugin::LogAbilities()
{
    // The loop makes a std::string of each name because the dispatcher takes a pointer to writable
    // memory.
    for (std::string ability : kLoggedAbilities)
        if (Ask(Request::CanDo, 0, 0, ability.data()) > 0)
            DebugLog("VST EFFECT BAY: can do %s\n", ability);
}

// The plug-in is given a plain function pointer, so this is static and finds its object through
// hostData. Both the record and hostData can still be null while the plug-in opens, which is why
// each case that needs the object has an answer without it.
intptr_t DVSTPlugin::HostCallback(vst::Effect* effect, int32_t opcode, int32_t, intptr_t, void* pointer, float)
{
    auto* plugin = effect ? static_cast<DVSTPlugin*>(effect->hostData) : nullptr;
    switch (static_cast<HostRequest>(opcode)) {
    case HostRequest::GetInterfaceVersion:
        return vst::kVersion;
    case HostRequest::GetSampleRate:
        return static_cast<intptr_t>(plugin ? plugin->mSampleRate.load() : kEngineSampleRate);
    case HostRequest::GetBlockSize:
        return plugin ? plugin->mBlockFrames.load() : blockFramesWhileOpening;
    case HostRequest::GetVendor:
        return AnswerText(pointer, kMakerName);
    case HostRequest::GetProduct:
        return AnswerText(pointer, kProductName);
    case HostRequest::GetProductVersion:
        return kHostVersion;
    case HostRequest::CanDo:
        return AnswerCanDo(static_cast<const char*>(pointer));
    case HostRequest::GetLanguage:
        return kEnglish;
    // During opening there is no editor to refresh, so the answer is simply 1. Later a display
    // update is treated as a request for idle time.
    case HostRequest::UpdateDisplay:
        if (!plugin)
            return 1;
        [[fallthrough]];
    case HostRequest::Idle:
        if (plugin)
            plugin->IdleEditor();
        return 0;
    // The function runs on whichever thread the plug-in called from, so it must cope with that.
    case HostRequest::EndEdit:
        if (plugin)
            plugin->mEditEnded();
        return 0;
    }
    // Requests without a case of their own get 0.
    return 0;
}

// Running.

void DVSTPlugin::Start(int maxFrames, float sampleRate)
{
    // The rate, the block size and the settings all reach the plug-in before it is switched on, so
    // its first block is already computed with them.
    mBlockFrames = UsableBlockFrames(maxFrames);
    mSampleRate = sampleRate;
    MakeChannelBuffers(mBlockFrames);
    Ask(Request::SetSampleRate, 0, 0, nullptr, sampleRate);
    Ask(Request::SetBlockSize, 0, mBlockFrames);
    RestoreSettings();
    SetRunning(true);
    mStarted = true;
}

void DVSTPlugin::Stop()
{
    // Clearing the flag in the same step makes a second Stop, or the destructor's Stop without a
    // Start, do nothing.
    if (std::exchange(mStarted, false))
        SetRunning(false);
}

void DVSTPlugin::Restart()
{
    SetRunning(false);
    SetRunning(true);
}

void DVSTPlugin::SetBlockSize(int frames)
{
    // The plug-in learns the new size while it is switched off. The channel buffers keep the
    // length that Start gave them, so blocks must not grow beyond that.
    mBlockFrames = frames;
    SetRunning(false);
    Ask(Request::SetBlockSize, 0, frames);
    SetRunning(true);
}

void DVSTPlugin::MakeChannelBuffers(int maxFrames)
{
    // Negative counts are raised to 0, as they would turn into enormous sizes. All channels share
    // one allocation: with 2 inputs, 4 outputs and 512 frames it holds 3072 floats, the inputs
    // start at 0 and 512, and the outputs at 1024, 1536, 2048 and 2560. The pointers lead into
    // mSamples, so whoever resizes it must set them again.
    mInputs.resize(std::max(mEffect->inputCount, 0));
    mOutputs.resize(std::max(mEffect->outputCount, 0));
    mSamples.assign((mInputs.size() + mOutputs.size()) * maxFrames, 0.0f);
    float* next = mSamples.data();
    for (std::vector<float*>* channels : {&mInputs, &mOutputs})
        for (float*& channel : *channels)
            channel = std::exchange(next, next + maxFrames);
}

void DVSTPlugin::Process(const DEffectBlock& block)
{
    for (size_t channel = 0; channel < mInputs.size(); ++channel) {
        if (channel < kEffectChannels)
            block.inputs[channel]->CopyToFloats(mInputs[channel], block.frames);
        else
            std::fill_n(mInputs[channel], block.frames, 0.0f);
    }
    mEffect->processReplacing(mEffect, mInputs.data(), mOutputs.data(), static_cast<int32_t>(block.frames));
    // With one output, both sides take index 0; with four, only 0 and 1 are used. The test for no
    // outputs must come first, because size() - 1 would wrap around at 0.
    for (size_t channel = 0; channel < kEffectChannels; ++channel) {
        // A tuner or a meter has no outputs at all.
        if (mOutputs.empty())
            block.outputs[channel]->Copy(*block.inputs[channel]);
        else
            block.outputs[channel]->CopyFromFloats(mOutputs[std::min(channel, mOutputs.size() - 1)], block.frames);
    }
}

// Settings.

void DVSTPlugin::SaveSettings()
{
    // Saving earlier would replace the user's stored settings with the defaults.
    if (!mSettingsRestored)
        return;
    // The chunk stays in the plug-in's memory, so it is copied here, with its size because it may
    // contain zero bytes. An empty or null chunk leaves the previous file as it was.
    if (mEffect->flags & vst::kSavesChunks) {
        const char* chunk = nullptr;
        const intptr_t size = Ask(Request::GetChunk, kCurrentProgramChunk, 0, &chunk);
        if (size > 0 && chunk)
            WriteTextFileSafely(mSettingsPath, std::string(chunk, size));
        return;
    }
    const DMessagePtr settings = MakeMessage(kMsgReadState);
    // Parameters are stored under their index, and RestoreParameters looks them up the same way.
    for (int32_t index = 0; index < mEffect->parameterCount; ++index)
        settings->SetFloat(LongToString(index), mEffect->getParameter(mEffect, index));
    WriteMessageFile(mSettingsPath, settings);
}

void DVSTPlugin::RestoreSettings()
{
    // This is set before reading, so that a plug-in with no file yet, or with one that cannot be
    // read, can still save later.
    mSettingsRestored = true;
    if (GetFileSize(mSettingsPath) == 0)
        return;
    try {
        if (mEffect->flags & vst::kSavesChunks)
            RestoreChunk();
        else
            RestoreParameters();
    } catch (const DException& error) {
        DException::Log(error); // The amplifier still plays, on its defaults.
    }
}

void DVSTPlugin::RestoreChunk()
{
    const auto file = DFileStream::Open(mSettingsPath, StreamMode::Read);
    std::vector<char> chunk(file->GetLength());
    // After a short read nothing is passed on, so the plug-in does not get a truncated chunk.
    if (file->Read(chunk.data(), std::ssize(chunk)) == std::ssize(chunk))
        Ask(Request::SetChunk, kCurrentProgramChunk, std::ssize(chunk), chunk.data());
}

void DVSTPlugin::RestoreParameters()
{
    const DMessagePtr settings = ReadMessageFile(mSettingsPath);
    // A parameter that the file lacks keeps its present value.
    for (int32_t index = 0; index < mEffect->parameterCount; ++index)
        if (const auto value = settings->FindFloat(LongToString(index)))
            mEffect->setParameter(mEffect, index, *value);
}

// The editor.

void DVSTPlugin::ShowEditor(DPluginHostUI& ui, DNode* parentWindow)
{
    // If creating the window throws, mEditorWindow stays null and the next call tries again.
    if (!mEditorWindow)
        OpenEditor(ui, parentWindow);
    mEditorWindow->Show();
}

void DVSTPlugin::HideEditor()
{
    if (mEditorWindow)
        mEditorWindow->Hide();
}

void DVSTPlugin::OpenEditor(DPluginHostUI& ui, DNode* parentWindow)
{
    // Both callbacks capture this object, so the window must not outlive it.
    mEditorWindow =
        ui.CreateEditorWindow(BaseNameOf(mName), parentWindow, {[this] { HideEditor(); }, [this] { IdleEditor(); }});

    // Some plug-ins know their size only once the editor is open; others have to be asked before.
    const vst::EditorRect* rect = nullptr;
    // The plug-in fills in a pointer to a rectangle of its own, and the second call replaces the
    // answer of the first. A rectangle from 0, 0 to 640, 480 sets the window to 640 by 480; a null
    // or empty one leaves its size alone.
    Ask(Request::GetEditorRect, 0, 0, &rect);
    Ask(Request::OpenEditor, 0, 0, mEditorWindow->GetNativeHandle());
    Ask(Request::GetEditorRect, 0, 0, &rect);
    Ask(Request::GetProgram);
    if (rect && rect->right > rect->left && rect->bottom > rect->top)
        mEditorWindow->SetSize(rect->right - rect->left, rect->bottom - rect->top);
    mMayIdle = true;
}

void DVSTPlugin::CloseEditor()
{
    if (!mEditorWindow)
        return;
    // With this off, a plug-in that calls back while it closes its editor gets no EditorIdle in
    // return.
    mMayIdle = false;
    mEditorWindow->Hide();
    // The editor's own window is a child of ours, so it goes first.
    Ask(Request::CloseEditor);
    mEditorWindow.reset();
}

// The thread test comes first, so other threads leave mMayIdle, a plain bool, untouched. Taking
// the flag prevents recursion: a plug-in that asks for idle time while handling EditorIdle comes
// back here through HostCallback, finds false and returns.
void DVSTPlugin::IdleEditor()
{
    // A request from another thread is met by the window's timer soon enough.
    if (!pthread_equal(pthread_self(), mMainThread) || !std::exchange(mMayIdle, false))
        return;
    Ask(Request::EditorIdle);
    mMayIdle = true;
}

} // namespace marrowfen
