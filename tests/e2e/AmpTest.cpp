#include "e2e/fixture/Studio.h"
#include "effects/vst/PluginCatalogue.h"
#include "foundation/files/DPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace marrowfen::test {
namespace {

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

} // namespace
} // namespace marrowfen::test
