/*
 * Loads each factory preset found into a riff of a new rig, writes the riff's settings out again
 * and compares them with the file. The loop is then played, since a preset can be read correctly
 * and still be silent or far too loud. Finding no preset at all is a failure, so a wrong folder
 * cannot pass.
 */
#include "backing/drums/DDrummerBay.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/ContentFiles.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "support/riffs/RiffRig.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

std::vector<std::string> PresetsIn(const std::string& folder)
{
    // The pattern is joined on directly, so the folder must end in a separator.
    std::vector<std::string> files;
    DPath::Glob(folder + "*.fgp", files);
    return files;
}

/// A misspelt node, a choice that is not offered and a number out of range all come back as something else.
void ExpectTakenWhole(const DMessage& preset, const DMessage& readBack)
{
    EXPECT_FALSE(preset.Items().empty());
    // Compares one way: values that the preset does not name may be anything. A missing number
    // reads as -1e9, which no sensible preset value comes near.
    for (const auto& [key, item] : preset.Items()) {
        if (const auto text = preset.FindString(key))
            EXPECT_EQ(readBack.StringOr(key, "(no such node)"), *text) << key;
        else
            EXPECT_NEAR(readBack.FloatOr(key, -1e9f), preset.FloatOr(key, 0), 1e-3) << key;
    }
}

TEST(FactoryPresets, EveryEffectPresetLoadsAndKeepsAboutTheLevel)
{
    const auto files = PresetsIn(GetFactoryEffectPresetsFolder());
    ASSERT_FALSE(files.empty());
    const StereoSignal note = StereoSignal::Sine(88200, 440, 0.2f);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        RiffRig rig;
        DRiffBay& riff = rig.AddRiff();
        rig.RecordLayer(riff, note);

        const DMessagePtr preset = ReadMessageFile(file);
        riff.GetEffectLayer()->ReadLayerSettings(preset);
        rig.Settle();
        const DMessagePtr readBack = MakeMessage();
        riff.GetEffectLayer()->WriteLayerSettings(readBack, false, false);
        ExpectTakenWhole(*preset, *readBack);
        // The note peaks at 0.2, so the preset may lower it to about a third or raise it three and
        // a half times.
        EXPECT_THAT(rig.PlayLoop(riff).Peak(), testing::AllOf(testing::Gt(0.07f), testing::Lt(0.7f)));
    }
}

TEST(FactoryPresets, EveryBackupPresetLoads)
{
    RegisterContentSearchPaths();
    const auto files = PresetsIn(GetFactoryBackupPresetsFolder());
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        RiffRig rig;
        DRiffBay& riff = rig.AddRiff();
        const DMessagePtr preset = ReadMessageFile(file);
        riff.ApplyBackup(preset);
        rig.Settle();
        ExpectTakenWhole(*preset, *riff.WriteBackup());
        // No layer was recorded in this rig, so what sounds is the backing.
        EXPECT_GT(rig.PlayLoop(riff).Peak(), 0.02f);
    }
}

} // namespace
} // namespace marrowfen::test
