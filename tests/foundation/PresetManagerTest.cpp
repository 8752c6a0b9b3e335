/*
 * Checks a preset manager that draws on two places, a plain user folder and a folder inside a zip
 * archive. The fixture fills both before each test and stamps every preset with an "origin" entry,
 * so loading a name shows which place served it.
 */
#include <gmock/gmock.h>

#include "foundation/files/ZipFiles.h"
#include "foundation/parameters/DPresetManager.h"
#include "support/TestEnvironment.h"

namespace marrowfen {
namespace {

class PresetManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        WritePreset("packed/presets/Clean", "factory");
        WritePreset("packed/presets/Lead", "factory");
        ASSERT_TRUE(ZipFolder(root + "packed/", root + "main.dat", true));
        WritePreset("mine [1]/Clean", "user");
        WritePreset("mine [1]/Amp/Crunch", "user");
        test::WriteFile(root + "mine [1]/notes.txt", "no preset");
    }

    void WritePreset(const std::string& name, const std::string& origin) const
    {
        test::WriteFile(root + name + ".fgp", MakeMessage(kMsgData, {{"origin", origin}})->ToMetaText());
    }

    std::string OriginOf(const std::string& name)
    {
        presets.SetValue(name);
        return presets.LoadSelectedPreset()->StringOr("origin", "nowhere");
    }

    const std::string root = test::MakeScratchFolder() + "/";
    // Members are initialised in order of declaration, so root has to stay above this one, whose
    // paths are built from it.
    DPresetManager presets{"presets", "fgp", root + "mine [1]/", root + "main.dat?presets/"};
};

TEST_F(PresetManagerTest, OffersTheUsersPresetsFirstButLoadsTheFactorysFirst)
{
    std::vector<std::string> names;
    presets.GetChoices(names);
    EXPECT_THAT(names, testing::ElementsAre("Clean", "Amp/Crunch", "Clean", "Lead"));

    EXPECT_EQ(OriginOf("Clean"), "factory");
    EXPECT_EQ(OriginOf("Amp/Crunch"), "user");
    EXPECT_EQ(OriginOf(kNoPresetSelected), "nowhere");
}

TEST_F(PresetManagerTest, ANameCannotLeaveThePresetFolders)
{
    WritePreset("Secret", "outside");
    EXPECT_EQ(OriginOf("../Secret"), "nowhere");
    // Joined plainly to the user folder, this name would climb out of "mine [1]/" and reach the
    // Secret preset just written.
    EXPECT_EQ(OriginOf("Amp/../../Secret"), "nowhere");
}

TEST_F(PresetManagerTest, ListsAfreshOnlyWhenForced)
{
    presets.RefreshChoices(false);
    WritePreset("mine [1]/New", "user");
    // A second manager over the same places still gets the four old names without force, so the
    // listing is shared between managers. The overriding GetChoices lists anew.
    DPresetManager other("other", "fgp", root + "mine [1]/", root + "main.dat?presets/");

    std::vector<std::string> names;
    other.RefreshChoices(false);
    other.DControlStringNode::GetChoices(names);
    EXPECT_EQ(names.size(), 4u);
    other.GetChoices(names);
    EXPECT_THAT(names, testing::Contains("New"));
}

} // namespace
} // namespace marrowfen
