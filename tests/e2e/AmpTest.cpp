#include "e2e/fixture/Studio.h"
#include "effects/vst/PluginCatalogue.h"
#include "foundation/files/DPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace marrowfen::test {
namespace {

void UsePluginFolder(const std::string& folder)
{
    DPreferences::Create();
    DPreferences::Instance()->SetUserSettings(MakeMessage(kMsgReadState, {{kPrefPluginsPath, folder}}));
    DPreferences::Destroy();
}

TEST(Amp, APluginThatCannotBeLoadedSaysSoTheFirstTime)
{
    Studio studio;
    const std::string folder = MakeScratchFolder();
    WriteFile(folder + "/Broken.so", "not a library");
    UsePluginFolder(folder);
    studio.Launch();

    // The amp plays only in the program's own monitoring.
    studio.Click("inputpanel.Hardware");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLog("INPUT MONITORING DONE");
    studio.WaitUntilReady();
    studio.Click("inputpanel.Effects");
    studio.WaitUntilReady();
    // Plug-ins without a known maker are listed under "other".
    studio.Click(AmpTabArrow());
    studio.WaitFor("a menu", [&] { return studio.User().OpenMenuCount() > 0; });
    studio.User().Key("Down Up Right");
    studio.WaitFor("the plug-ins of the folder", [&] { return studio.User().OpenMenuCount() == 2; });
    studio.User().Key("Return");
    studio.AnswerDialog("Fretgrove");
    studio.Quit();
    EXPECT_EQ(studio.Process().CountInLog("VST EFFECT BAY LOADED"), 0);
}

} // namespace
} // namespace marrowfen::test
