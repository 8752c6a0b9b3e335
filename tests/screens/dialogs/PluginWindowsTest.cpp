/*
 * Runs VST plug-ins in an engine rig and checks the life of their editor windows on the display.
 * The constructor places one effect bay between the rig's input and output, and Start loads a
 * plug-in into it and runs a few blocks. The tests then ask the bay to show the editor and act on
 * what appears, while PumpUntil keeps the main loop going.
 */
#include "effects/vst/DVSTEffectBay.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "screens/dialogs/DPluginHostWindows.h"
#include "support/effects/PluginLeaks.h"
#include "support/engine/EngineRig.h"
#include "support/windowing/ApplicationFixture.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

class PluginWindows : public ApplicationFixture {
protected:
    PluginWindows()
    {
        DPreferences::Create();
        mAmp = &mRig.Add<DVSTEffectBay>("AMP");
        mRig.ConnectInput("AMP", "channel1", "channel2");
        mRig.ConnectOutput("AMP", "channel1", "channel2");
    }

    void TearDown() override
    {
        // Unloads before the preferences go. Both tests normally arrive with the plug-in already
        // unloaded, so the call must also work on an empty bay.
        mAmp->UnloadPlugin();
        DPreferences::Destroy();
        ApplicationFixture::TearDown();
    }

    void Start(const std::string& file)
    {
        ASSERT_TRUE(mAmp->LoadPlugin(std::string(kDefaultPluginFolder) + "/" + file));
        mAmp->SetBypass(false);
        mRig.Settle();
        mRig.RunBlocks(3);
    }

    bool WaitForEditor(bool shown)
    {
        // Part of the title is enough to find the window. The wait ends when its presence matches
        // shown, so one method serves for opening and closing.
        return PumpUntil([&] { return mUser.FindWindow("ZamTube").has_value() == shown; });
    }

    DPluginHostWindows mWindows;
    EngineRig mRig{256};
    DVSTEffectBay* mAmp = nullptr;
};

TEST_F(PluginWindows, APluginDrawsItsOwnEditorInAWindowThatHidesAndComesBack)
{
    const IgnorePluginLeaks theirs;
    Start("ZamTube-vst.so");
    mAmp->ShowEditor(mWindows.MainWindow());
    ASSERT_TRUE(PumpUntil([&] { return mUser.ActiveWindowTitle() == "ZamTube-vst"; }));
    const ScreenWindow editor = *mUser.ActiveWindow();

    // Our own window is one flat colour.
    const auto isDrawn = [&] {
        return mUser.ColorAt(editor.bounds.Center()) != mUser.ColorAt(editor.bounds.Origin() + DPoint{4, 4});
    };
    EXPECT_TRUE(PumpUntil(isDrawn));
    mUser.KeepScreenshot("plugin-editor");

    // The end of an edit has the host save the plug-in's settings.
    const std::string settings = DPath::VSTSettingsFolder() + "ZamTube-vst.so";
    // A file left by an earlier run would satisfy the wait below, so it is removed first.
    DPath::Delete(settings);
    const DPoint trebleKnob = editor.bounds.Origin() + DPoint{84, 53};
    mUser.Drag(trebleKnob, trebleKnob - DPoint{0, 30});
    EXPECT_TRUE(PumpUntil([&] {
        mRig.Settle();
        return DPath::IsFile(settings);
    }));

    mUser.CloseActiveWindow();
    ASSERT_TRUE(WaitForEditor(false));
    EXPECT_TRUE(mAmp->HasPlugin());
    mAmp->ShowEditor(mWindows.MainWindow());
    ASSERT_TRUE(WaitForEditor(true));
    // The id is that of the first window, so closing must not have destroyed it.
    EXPECT_EQ(mUser.FindWindow("ZamTube")->id, editor.id);

    mAmp->UnloadPlugin();
    EXPECT_TRUE(WaitForEditor(false));
    PumpTicks(3);
}

TEST_F(PluginWindows, APluginWithoutAnEditorIsExplainedAndUnloaded)
{
    Start("MaBitcrush-vst.so");
    std::string told;
    // ShowEditor does not return until the message is dismissed, so the reply has to be arranged
    // beforehand.
    const Meanwhile user([&] {
        told = PumpUntilDialog()->GetText(DMessageDialog::kContents);
        mUser.Key("Return");
    });
    mAmp->ShowEditor(mWindows.MainWindow());
    EXPECT_THAT(told, testing::HasSubstr("does not have an editor"));
    EXPECT_FALSE(mAmp->HasPlugin());
}

} // namespace
} // namespace marrowfen::test
