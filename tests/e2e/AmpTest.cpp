#include "e2e/fixture/Studio.h"
#include "effects/vst/PluginCatalogue.h"
#include "foundation/files/DPreferences.h"
#include "support/TestEnvironment.h"
#include "support/engine/JackPatchbay.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace marrowfen::test {
namespace {

/// In the audio set-up dialog.
constexpr DPoint kDevicePopUp{310, 34};

void UsePluginFolder(const std::string& folder)
{
    DPreferences::Create();
    DPreferences::Instance()->SetUserSettings(MakeMessage(kMsgReadState, {{kPrefPluginsPath, folder}}));
    DPreferences::Destroy();
}

/// The first plug-in of those listed under "other", which are those without a known maker, through the menu of the
/// AMP tab. The amp plays only in the program's own monitoring.
void ChooseFirstOtherPlugin(Studio& studio)
{
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLog("INPUT MONITORING DONE");
    studio.WaitUntilReady();
    studio.Click("inputpanel.Effects");
    studio.WaitUntilReady();
    studio.ClickForMenu(studio.OnScreen(AmpTabArrow()));
    studio.User().Key("Down Up Right");
    studio.WaitFor("the plug-ins without a maker", [&] { return studio.User().OpenMenuCount() == 2; });
    studio.User().Key("Return");
}

TEST(Amp, APluginThatCannotBeLoadedSaysSoTheFirstTime)
{
    Studio studio;
    const std::string folder = MakeScratchFolder();
    WriteFile(folder + "/Broken.so", "not a library");
    UsePluginFolder(folder);
    studio.Launch();
    ChooseFirstOtherPlugin(studio);
    studio.AnswerDialog("Fretgrove");
    studio.Quit();
    EXPECT_EQ(studio.Process().CountInLog("VST EFFECT BAY LOADED"), 0);
}

TEST(Amp, APluginInAFolderNamedByLxvstPathIsOffered)
{
    Studio studio;
    const std::string folder = MakeScratchFolder();
    WriteFile(folder + "/FromLxvstPath.so", "not a library");
    // A chosen folder is looked in as well as the others, not in their place.
    UsePluginFolder(MakeScratchFolder());
    setenv("LXVST_PATH", folder.c_str(), 1);
    studio.Launch();
    // It comes before the system's plug-ins, and it says that it cannot start.
    ChooseFirstOtherPlugin(studio);
    studio.AnswerDialog("Fretgrove");
    studio.Quit();
}

TEST(Amp, AnAmpChosenWhileTheInterfaceMonitorsPlaysOnceTheMusicianTurnsThatOff)
{
    Studio studio;
    studio.Launch();
    // The musician opens the effects, but would rather keep hearing the interface.
    studio.Click("inputpanel.Effects");
    studio.AnswerDialog("Fretgrove", "Escape");
    studio.WaitUntilReady();

    studio.ClickInMenu(AmpTabArrow(), 1);
    studio.WaitForLog("VST EFFECT BAY LOADED");
    // An amp is heard only through the program's own monitoring, which it asks to turn on.
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLog("INPUT MONITORING DONE");
    studio.WaitUntilReady();
    EXPECT_EQ(studio.Process().CountInLog("VST EFFECT BAY UNLOADING"), 0) << "the chosen amp was dropped";
    EXPECT_EQ(studio.Process().CountInLog("VST EFFECT BAY LOADED"), 1);
    studio.Quit();
}

TEST(Amp, AClosedEditorStaysClosedThroughAudioSetupAndANewDevice)
{
    Studio studio;
    JackPatchbay card("card");
    card.AddReceivingPorts({"playback_FL", "playback_FR"});
    card.AddSendingPorts({"capture_FL", "capture_FR"});
    studio.Launch();
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLog("INPUT MONITORING DONE");
    studio.Click("inputpanel.Effects");
    studio.WaitUntilReady();
    studio.ClickInMenu(AmpTabArrow(), 1);
    studio.WaitFor("the amp's editor", [&] { return studio.User().FindWindow("ZamTube").has_value(); });
    studio.User().CloseActiveWindow();
    studio.WaitFor("the editor to close", [&] { return !studio.User().FindWindow("ZamTube"); });
    studio.Click("inputopenpanel.Effects");
    studio.WaitUntilReady();

    // Each device starts the amp afresh, and the first is chosen again after the second.
    for (const char* device : {"card (JACK)", "probe (JACK)"}) {
        const ScreenWindow dialog = studio.ClickForDialog("inputpanel.AudioSetup", "Audio Setup");
        studio.ChooseBesideInDialog(dialog, kDevicePopUp, device == std::string("card (JACK)") ? "Down" : "Up");
        studio.WaitForLog(std::string("SET DEVICE device = ") + device);
        studio.AnswerDialog("Audio Setup");
        studio.WaitForLog("VST EFFECT\tBAY: init effect", device == std::string("card (JACK)") ? 2 : 3);
        studio.WaitUntilReady();
        EXPECT_FALSE(studio.User().FindWindow("ZamTube")) << "the editor came back with " << device;
    }
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
