/*
 * Drives the plug-in host from the menu down to the plug-in's own calls, with a probe library that
 * records what it is asked and a few real plug-ins. The fixture links both kinds into a scratch
 * folder, points the preferences at it and adds the amplifier to an EngineRig. Choose picks a menu
 * entry and lets the main thread and the engine act on it; AskHost goes the other way, calling the
 * host as the plug-in would. RecordingUI takes the place of the window system and keeps windows,
 * messages and answers for the tests to read.
 */
#include "ProbePlugin.h"

#include "effects/vst/DPluginHostUI.h"
#include "effects/vst/DVSTEffectBay.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"
#include "support/dsp/Signals.h"
#include "support/effects/PluginLeaks.h"
#include "support/engine/EngineRig.h"
#include "support/foundation/AllocationCounter.h"

#include <dlfcn.h>
#include <gmock/gmock.h>

#include <deque>
#include <map>

namespace marrowfen::test {
namespace {

using ::testing::ElementsAre;
using vst::HostRequest;
using vst::Request;

/// Keeps what a window system would show.
struct RecordingUI : DPluginHostUI {
    struct Window : DPluginEditorWindow {
        explicit Window(RecordingUI& owner) : ui(owner) {}
        // Tells the test the moment at which the window goes, so that it can check what has
        // happened to the editor by then.
        ~Window() override { ui.windowGoing(); }
        // The recorder's own address serves as the handle, which lets a test recognise the parent
        // that the plug-in was given.
        void* GetNativeHandle() const override { return &ui; }
        void SetSize(int width, int height) override { ui.size = {width, height}; }
        void Show() override { ui.visible = true; }
        void Hide() override { ui.visible = false; }

        RecordingUI& ui;
    };

    RecordingUI() { Install(this); }
    // Takes itself out again, so that the host is not left with a pointer to a recorder that is
    // gone.
    ~RecordingUI() override { Install(nullptr); }

    DNode* MainWindow() override { return &mainWindow; }
    std::unique_ptr<DPluginEditorWindow> CreateEditorWindow(const std::string&, DNode*, EditorEvents given) override
    {
        // Kept so that a test can fire the window's events itself, such as idle and
        // closeRequested.
        events = std::move(given);
        ++windowsMade;
        return std::make_unique<Window>(*this);
    }
    void ShowMessage(DNode*, const std::string& title, const std::string& text) override
    {
        messages.push_back(title);
        texts.push_back(text);
    }
    std::optional<std::string> ChooseFolder(DNode*, const std::string&, const std::string&) override
    {
        // Each question uses up one answer. One question more than the test has prepared for makes
        // at() throw.
        const std::string answer = folderAnswers.at(0);
        folderAnswers.pop_front();
        return answer;
    }

    DNode mainWindow{"window"};
    EditorEvents events;
    std::function<void()> windowGoing = [] {};
    std::pair<int, int> size;
    bool visible = false;
    int windowsMade = 0;
    std::vector<std::string> messages;
    std::vector<std::string> texts;
    std::deque<std::string> folderAnswers;
};

class PluginHostTest : public ::testing::Test {
protected:
    PluginHostTest()
    {
        // The preferences must exist before UseFolder writes to them. Deleting the settings folder
        // keeps values saved by an earlier test from reaching this one's plug-ins.
        DPreferences::Create();
        DPath::Delete(DPath::VSTSettingsFolder());
        const std::string library = BuildFolder() + "/bin/probe_plugin.so";
        DPath::MakeSymbolicLink(library, mFolder, "Probe.so");
        DPath::MakeSymbolicLink(std::string(kDefaultPluginFolder) + "/ZamTube-vst.so", mFolder, "Tube.so");
        // The loader recognises the linked Probe.so as the library already open here, so the host
        // and the test share one probe object. It is never closed, and the object outlives each
        // test; that is why it is reset before use.
        mProbe = static_cast<ProbePlugin*>(dlsym(dlopen(library.c_str(), RTLD_NOW), "probe"));
        *mProbe = {};
        UseFolder(mFolder);
        mAmp = &mRig.Add<DVSTEffectBay>("AMP");
        mRig.ConnectInput("AMP", "channel1", "channel2");
        mRig.ConnectOutput("AMP", "channel1", "channel2");
    }
    ~PluginHostTest() override
    {
        // Runs before the members are destroyed, so the plug-in and its window go while the rig,
        // the recorder and the preferences are still there.
        mAmp->UnloadPlugin();
        DPreferences::Destroy();
    }

    static void UseFolder(const std::string& folder)
    {
        DPreferences::Instance()->SetUserSettings(MakeMessage(kMsgData, {{kPrefPluginsPath, folder}}));
    }
    std::vector<std::string> Choices()
    {
        std::vector<std::string> choices;
        mAmp->PluginNode().GetChoices(choices);
        return choices;
    }
    /// As the menu does it, which also reports the entry that was chosen already.
    void Choose(const std::string& entry)
    {
        const auto choices = Choices();
        // The menu works by position, so the entry has to be in the current list. One that is
        // missing would give the index just past the end.
        mAmp->PluginNode().SetIndex(std::find(choices.begin(), choices.end(), entry) - choices.begin());
        mRig.Settle();
        mRig.RunBlocks(3);
    }
    intptr_t AskHost(HostRequest request, void* pointer = nullptr)
    {
        // The callback is the one that the host handed to the probe, so the probe must have been
        // loaded in this test first.
        return mProbe->host(&mProbe->effect, static_cast<int32_t>(request), 0, 0, pointer, 0);
    }
    int64_t TimesAsked(Request request)
    {
        // Counts since the fixture reset the probe, so the numbers add up over all the loads of
        // one test.
        return std::count(mProbe->requests.begin(), mProbe->requests.end(), request);
    }
    static std::string SettingsOf(const std::string& file) { return DPath::VSTSettingsFolder() + file; }

    const std::string mFolder = MakeScratchFolder() + "/";
    // Declared before the rig, and so destroyed after it: windows still held by the rig's effects
    // can reach their recorder to the last.
    RecordingUI mUI;
    EngineRig mRig{256};
    DVSTEffectBay* mAmp;
    ProbePlugin* mProbe;
};

TEST_F(PluginHostTest, ListsFilesAndBundlesOfTheFolderThatTheUserChooses)
{
    const std::string other = MakeScratchFolder() + "/";
    for (const char* file : {"Tube Amp.vst/Contents/amp.so", "more/Fuzz.so", "readme.txt"})
        WriteFile(other + file, "x");
    // The first answer names a folder that does not exist, so the host has to ask again before it
    // gets one it can use.
    mUI.folderAnswers = {other + "missing", other};
    Choose(DVSTEffectBay::kSetPluginPath);

    // The system's plug-ins follow the chosen folder's.
    const std::vector<std::string> choices = Choices();
    // Two plug-ins and four commands are the least there can be, and the ranges taken below need
    // that many.
    ASSERT_GE(choices.size(), 6u);
    EXPECT_THAT(std::vector(choices.begin(), choices.begin() + 2), ElementsAre("other.Tube Amp", "other.Fuzz"));
    EXPECT_THAT(std::vector(choices.end() - 4, choices.end()),
                ElementsAre("*Unload Current*", "*Get More Amps*", "*Refresh List*", "*Set Plugin Path*"));
    EXPECT_EQ(mRig.AppMessages().Count(kMsgUnlockWindow), 2u);

    for (int number = 0; number < 450; ++number)
        WriteFile(other + std::to_string(number) + ".so", "x");
    Choose(DVSTEffectBay::kRefreshList);
    // More than 450 files are there, but the list stops at 400 plug-ins, followed by the four
    // commands.
    EXPECT_EQ(Choices().size(), 404u);
}

TEST_F(PluginHostTest, EveryInstalledPluginPlaysWhateverItsChannels)
{
    const IgnorePluginLeaks theirs;
    const PluginCatalogue catalogue = PluginCatalogue::Scan();
    // Keeps the test from passing on an empty scan, where the loop would check nothing.
    ASSERT_GE(catalogue.entries.size(), 8u);
    for (const auto& entry : catalogue.entries) {
        // Passes over the fixture's own links, since only the installed plug-ins are meant here.
        if (entry.path.starts_with(mFolder))
            continue;
        SCOPED_TRACE(entry.path);
        ASSERT_TRUE(mAmp->LoadPlugin(entry.path));
        mAmp->SetBypass(false);
        mRig.Settle();
        ASSERT_FALSE(mAmp->IsBypassed());
        const StereoSignal heard = mRig.Process(StereoSignal::Sine(2048, 220));
        EXPECT_TRUE(IsFinite(heard.left) && IsFinite(heard.right));
    }
}

TEST_F(PluginHostTest, LooksInTheChosenFolderAndWhereLinuxHostsLook)
{
    const std::string scratch = MakeScratchFolder() + "/";
    const std::map<std::string, std::string> files = {
        {mFolder + "Mine.so", "other.Mine"},
        {scratch + "a/FromVstPath.so", "other.FromVstPath"},
        {scratch + "b/AlsoFromVstPath.so", "other.AlsoFromVstPath"},
        {scratch + "c/FromLxvstPath.so", "other.FromLxvstPath"},
        {DPath::HomeFolder() + ".vst/InHome.so", "other.InHome"},
        {DPath::HomeFolder() + ".lxvst/InHomeToo.so", "other.InHomeToo"},
        // Shadowed by the one of the same name in the chosen folder.
        {scratch + "c/Mine.so", ""},
    };
    for (const auto& [path, name] : files)
        WriteFile(path, "x");
    // Covers both a list of folders divided by a colon and a folder with or without its closing
    // slash.
    setenv("VST_PATH", (scratch + "a:" + scratch + "b/").c_str(), 1);
    setenv("LXVST_PATH", (scratch + "c").c_str(), 1);
    const PluginCatalogue catalogue = PluginCatalogue::Scan();
    // The variables and the folders in the home directory go before anything is checked, so that a
    // failure leaves nothing behind for the tests that follow.
    unsetenv("VST_PATH");
    unsetenv("LXVST_PATH");
    DPath::Delete(DPath::HomeFolder() + ".vst");
    DPath::Delete(DPath::HomeFolder() + ".lxvst");

    for (const auto& [path, name] : files) {
        SCOPED_TRACE(path);
        const PluginCatalogue::Entry* entry = catalogue.Find(name);
        EXPECT_EQ(entry != nullptr, !name.empty());
        if (entry) {
            // For Mine this shows which of the two files won: the path must be the one in the
            // chosen folder.
            EXPECT_EQ(entry->path, path);
        }
    }
    for (const char* path : {"/usr/lib/vst/ZamTube-vst.so", "/usr/lib/lxvst/DragonflyHallReverb-vst.so"})
        EXPECT_TRUE(std::any_of(catalogue.entries.begin(), catalogue.entries.end(), [&](const auto& entry) {
            return entry.path == path;
        })) << path;
}

TEST_F(PluginHostTest, ARealAmplifierChangesTheSoundAndKeepsItsSettingsOverAReload)
{
    const StereoSignal guitar = StereoSignal::Sine(8192, 220, 0.2f);
    // The first 4096 frames are left out, so that the comparisons see the amplifier after its
    // start.
    const auto play = [&] { return mRig.Process(guitar).Slice(4096, 4096); };
    Choose("other.Tube");
    const StereoSignal atDefaults = play();
    EXPECT_GT(LargestDifference(atDefaults.left, guitar.Slice(4096, 4096).left), 0.01f);
    EXPECT_EQ(atDefaults.left, atDefaults.right);

    Choose(DVSTEffectBay::kUnloadCurrent);
    EXPECT_EQ(mRig.Process(guitar), guitar);
    // Unloading has written the file, with each parameter under its number as text. Changing
    // number 0 here can only be heard if the next load reads the file.
    const DMessagePtr settings = ReadMessageFile(SettingsOf("Tube.so"));
    settings->SetFloat("0", 0.875f);
    WriteMessageFile(SettingsOf("Tube.so"), settings);

    Choose("other.Tube");
    EXPECT_GT(LargestDifference(play().left, atDefaults.left), 0.001f);
    // With the file gone, the value read below must have been written anew by the change to the
    // other plug-in, and have come from the running amplifier.
    DPath::Delete(SettingsOf("Tube.so"));
    Choose("other.Probe");
    EXPECT_NEAR(ReadMessageFile(SettingsOf("Tube.so"))->FloatOr("0", 0), 0.875f, 1e-4f);
}

TEST_F(PluginHostTest, SwitchingSavesOnePluginAndStartsTheNextWithItsOwnSettings)
{
    Choose("other.Probe");
    mProbe->parameters[2] = 0.25f;
    Choose("other.Tube");
    // Loaded and dropped again without ever starting, it has only its defaults to offer.
    ASSERT_TRUE(mAmp->LoadPlugin(mFolder + "Probe.so"));
    // Must leave the file alone: saving the defaults now would overwrite the 0.25 that the change
    // of plug-in stored above.
    mAmp->SaveSettings();
    Choose("other.Probe");
    EXPECT_EQ(mProbe->parameters[2], 0.25f);
    EXPECT_EQ(mRig.Process(StereoSignal::Constant(256, 0.5f, 0.1f)), StereoSignal::Constant(256, 0.25f, 0.25f));

    const int64_t opened = TimesAsked(Request::Open);
    Choose("other.Probe");
    // Picking the entry that is already playing must not open the plug-in a second time.
    EXPECT_EQ(TimesAsked(Request::Open), opened);

    const AllocationCounter allocations;
    mRig.RunBlocks(10);
    EXPECT_EQ(allocations.GetCount(), 0u);
}

TEST_F(PluginHostTest, AChunkIsSavedAfterEachEditAndComesBackByteForByte)
{
    mProbe->flags |= vst::kSavesChunks;
    Choose("other.Probe");
    // Shorter than the 100 bytes saved first, so the file has to shrink to 3, and with a zero byte
    // inside, so it must not be handled as a C string.
    const std::vector<char> shorter = {'a', '\0', 'b'};
    for (const std::vector<char>& chunk : {std::vector<char>(100, 'x'), shorter}) {
        mProbe->chunk = chunk;
        AskHost(HostRequest::EndEdit);
        mRig.Settle();
        EXPECT_EQ(GetFileSize(SettingsOf("Probe.so")), std::ssize(chunk));
    }
    Choose(DVSTEffectBay::kUnloadCurrent);
    Choose("other.Probe");
    EXPECT_EQ(mProbe->chunk, shorter);
}

TEST_F(PluginHostTest, AnswersThePluginsQuestions)
{
    Choose("other.Probe");
    // The length has to be told before the plug-in is opened, not just before it plays.
    EXPECT_EQ(mProbe->blockFramesWhenOpened, 256);
    mProbe->parameters[0] = 0.5f;
    mRig.SetBlockFrames(1024);
    EXPECT_EQ(AskHost(HostRequest::GetBlockSize), 1024);
    // The plug-in has to keep its parameters through the change of block length.
    EXPECT_EQ(mProbe->parameters[0], 0.5f);
    EXPECT_EQ(AskHost(HostRequest::GetSampleRate), 44100);

    // The buffer serves as question and answer. CanDo gives -1 for what the host cannot do and 0
    // for what it does not know, as with the product name that GetProduct has just written over
    // the question.
    char text[64] = "sizeWindow";
    EXPECT_EQ(AskHost(HostRequest::CanDo, text), -1);
    AskHost(HostRequest::GetProduct, text);
    EXPECT_STREQ(text, "Fretgrove");
    EXPECT_EQ(AskHost(HostRequest::CanDo, text), 0);
}

TEST_F(PluginHostTest, WhatCannotStartIsRefusedAndExplained)
{
    WriteFile(mFolder + "Broken.so", "not a library");
    Choose(DVSTEffectBay::kRefreshList);
    // One below 2400, the version with which the probe is accepted further down.
    mProbe->version = 2399;
    for (const char* entry : {"other.Broken", "other.Probe"}) {
        // The second try matters because a plug-in that has failed once must still be explained
        // when it is chosen again.
        for (const char* time : {"first", "second"}) {
            const size_t told = mUI.messages.size();
            Choose(entry);
            EXPECT_FALSE(mAmp->HasPlugin() || mAmp->IsSwitchedOn());
            ASSERT_EQ(mUI.messages.size(), told + 1) << entry << " fails in silence the " << time << " time";
            EXPECT_EQ(mUI.messages.back(), "No Amp Selected");
        }
        // Skips the six characters of "other." to get from the menu entry to the file's name.
        EXPECT_THAT(mUI.texts.back(), testing::HasSubstr(std::string(entry + 6) + ".so")) << "which one cannot start";
    }
    // The probe was chosen twice but closed once, so the second refusal did not open it again.
    EXPECT_EQ(TimesAsked(Request::Close), 1);

    mProbe->version = 2400;
    mProbe->flags = 0;
    // Gives the plug-ins that were refused another chance, now that the probe has a version that
    // can start.
    Choose(DVSTEffectBay::kRefreshList);
    Choose("other.Probe");
    mAmp->ShowEditor(&mUI.mainWindow);
    EXPECT_FALSE(mAmp->HasPlugin());
    EXPECT_EQ(mUI.messages.back(), "No Editor");
}

TEST_F(PluginHostTest, TheEditorKeepsItsWindowAndClosesBeforeIt)
{
    Choose("other.Tube");
    Choose("other.Probe");
    EXPECT_FALSE(mRig.AppMessages().Last(kMsgCommand)->Has(kKeyHide));

    mAmp->ShowEditor(&mUI.mainWindow);
    EXPECT_EQ(mProbe->editorParent, &mUI);
    EXPECT_EQ(mUI.size, std::pair(300, 100));
    mUI.events.idle();
    AskHost(HostRequest::Idle);
    // One idle call comes from the window and one from the plug-in's own request, and each is
    // passed on once.
    EXPECT_EQ(TimesAsked(Request::EditorIdle), 2);

    // Closing only hides the window. The editor opens again in the same one, so the count of
    // windows made stays at 1.
    mUI.events.closeRequested();
    EXPECT_FALSE(mUI.visible);
    mAmp->ShowEditor(&mUI.mainWindow);
    EXPECT_TRUE(mUI.visible);
    EXPECT_EQ(mUI.windowsMade, 1);

    int64_t closedByThen = 0;
    // Notes how often the editor had been closed when the window goes; 1 means that the plug-in
    // let go of its parent first.
    mUI.windowGoing = [&] { closedByThen = TimesAsked(Request::CloseEditor); };
    mRig.App().SendMessage(mAmp, MakeMessage(kMsgValueChanged, {{kKeyUnloadCurrent, kKeyUnloadCurrent}}));
    // Delivers the message to the engine alone, which must pass the unloading on. Settle then
    // gives the main thread its turn.
    mRig.PumpEngine();
    EXPECT_TRUE(mAmp->HasPlugin()) << "unloading is for the main thread";
    mRig.Settle();
    EXPECT_EQ(closedByThen, 1);
    EXPECT_TRUE(mRig.AppMessages().Last(kMsgCommand)->Has(kKeyHide));
}

TEST_F(PluginHostTest, SavedValuesBringTheAmplifierBack)
{
    Choose("other.Probe");
    Choose(DVSTEffectBay::kGetMoreAmps);
    // Made as the message that reads values back, so that what WriteMeta puts in can be sent to
    // the amplifier as it is.
    const DMessagePtr saved = MakeMessage(kMsgReadMeta);
    mAmp->WriteMeta(saved);
    Choose(DVSTEffectBay::kUnloadCurrent);

    mRig.App().SendMessage(mAmp, saved);
    mRig.Settle();
    EXPECT_TRUE(mAmp->HasPlugin());
    EXPECT_FALSE(mAmp->IsBypassed());
    // The one notice is from the choice made above. Bringing the values back must not carry out
    // that command again.
    EXPECT_EQ(mRig.AppMessages().Count(kMsgGetMoreAmps), 1u);
}

} // namespace
} // namespace marrowfen::test
