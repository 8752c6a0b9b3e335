#include "app/AppMessages.h"
#include "app/DWorkFolder.h"
#include "collaboration/CollaborationMessages.h"
#include "e2e/fixture/Studio.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPath.h"
#include "support/TestEnvironment.h"
#include "support/app/StandInJamlace.h"

#include <gmock/gmock.h>

#include <regex>

namespace marrowfen::test {
namespace {

/// Down from the top of the Jamlace page.
constexpr float kSignInButtonPixels = 200;

void SignIn(Studio& studio, StandInJamlace& service)
{
    studio.Switch("riffrecorder.JamlaceSelect", true);
    studio.User().KeepScreenshot("jamlace-signed-out");
    const DRect page = FindControl("riffrecorder.LayerView").bounds;
    studio.Click(DPoint{page.Center().x, page.y + kSignInButtonPixels});
    studio.WaitForDialog("Sign in to Jamlace");
    // Counted before the dialog is answered: on a second sign-in the log still holds the first
    // login, so a wait for any login at all would end at once.
    const size_t logins = service.tracker.Calls("login").size();
    studio.User().Key("Tab");
    studio.User().Type(StandInJamlace::kPassword);
    studio.User().KeepScreenshot("jamlace-signing-in");
    studio.AnswerDialog("Sign in to Jamlace");
    studio.WaitFor("the login", [&] { return service.tracker.Calls("login").size() > logins; });
    studio.WaitUntilReady();
    studio.User().KeepScreenshot("jamlace-signed-in");
}

/// Bob's riff holds his one layer.
void Join(Studio& studio, StandInJamlace& service)
{
    // Counted before the invitation, or a quick request would already be in the count and the wait
    // would run out.
    const size_t requests = service.session.Messages(kMsgBeginSync).size();
    service.Invite();
    studio.WaitFor("the request for the song",
                   [&] { return service.session.Messages(kMsgBeginSync).size() > requests; });
    service.SendSong();
    service.EndSong();
    studio.WaitForSongTitle("Porch - Jamlace Active");
    studio.WaitUntilReady();
    studio.Switch("riffrecorder.LayerSelect", true);
    studio.WaitFor("Bob's layer", [&] { return studio.LayerCount() == 1; });
}

/// Where the shared song lies.
std::string SongFolder()
{
    return DWorkFolder::OfSharedSong(GetTempFolder(), "fretgrove/Porch").Path();
}

/// Returns once the stop after it has brought the song's folder up to date.
void RecordSharedTake(Studio& studio, StandInJamlace& service)
{
    const size_t uploads = service.session.Messages(kMsgFileEnd).size();
    studio.RecordLayer(StereoSignal::Noise(10'007));
    // This counts what the service received, not what it answered, so it also passes when no
    // upload is confirmed.
    studio.WaitFor("the upload", [&] { return service.session.Messages(kMsgFileEnd).size() > uploads; });
    // The riff files are written first; the song file, which a start looks for, last.
    const std::regex layerFile(R"(recorder\.layer\d+\.fullpath)");
    const DWorkFolder folder(SongFolder());
    studio.WaitFor("the working copy", [&] {
        const std::string riffFile = SongFolder() + "riffs/riff7/riff7.rif";
        // A poll may come before the file exists; the empty text then has no matches and the wait
        // goes on.
        const std::string values = DPath::IsFile(riffFile) ? ReadFile(riffFile) : "";
        // After Bob's layer and one take, the riff file must name two layers; one that still names
        // only Bob's is not up to date.
        return DPath::IsFile(folder.SongFile()) &&
               std::distance(std::sregex_iterator(values.begin(), values.end(), layerFile), {}) == studio.LayerCount();
    });
}

std::vector<std::string> SongsSetAside()
{
    std::vector<std::string> files;
    DPath::Glob(GetSongsFolder() + "Unrecovered*", files);
    return files;
}

size_t CountChanges(const StandInServer& server, const std::string& path)
{
    // A change counts once if it holds the key, whatever the value.
    return std::ranges::count_if(server.Messages(kMsgValueChanged),
                                 [&](const DMessagePtr& change) { return change->Has(StandInJamlace::Key(path)); });
}

TEST(SharedSong, TwoMusiciansWorkOnItUntilTheServerFails)
{
    Studio studio;
    StandInJamlace service;
    studio.Launch();
    SignIn(studio, service);

    Join(studio, service);

    studio.RecordLayer(StereoSignal::Noise(10'007));
    studio.WaitFor("the upload", [&] { return !service.session.Messages(kMsgFileEnd).empty(); });
    // These letters open a WavPack block, so the take is sent compressed.
    EXPECT_THAT(service.session.Uploads().at(0).bytes, testing::StartsWith("wvpk"));

    service.SendChange(kMsgValueChanged, {{StandInJamlace::Key("layer0.mute"), "on"}});
    service.AnnounceLayer(1);
    service.SendLayerFile(1);
    studio.WaitForFrame(LayerControl(0, "Mute"), kFrameOn);
    // Bob's first layer, the take recorded here and the layer just sent make three.
    studio.WaitFor("Bob's second layer", [&] { return studio.LayerCount() == 3; });

    // An echo would have come before this.
    studio.Turn(LayerControl(1, "Gain"), -30);
    studio.WaitFor("the knob's change", [&] { return CountChanges(service.session, "layer10.gain.gain") > 1; });
    EXPECT_EQ(CountChanges(service.session, "layer0.mute"), 0u);
    // The one announcement is for the take recorded here; Bob's second layer must not be announced
    // back to the service.
    EXPECT_EQ(service.session.Messages(kMsgLayerRecorded).size(), 1u);
    studio.User().KeepScreenshot("jamlace-song");

    service.session.SendRaw("<html>Bad gateway</html>");
    studio.WaitForLog("DISCONNECTING WITH ERROR");
    studio.WaitFor("the message", [&] { return studio.User().ActiveWindowTitle() == "Fretgrove"; });
    studio.User().KeepScreenshot("jamlace-lost");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForSongTitle("Untitled");
    studio.WaitUntilReady();
    // Checked last, so that the log covers the sign-in, the session and its failure.
    EXPECT_EQ(studio.Process().CountInLog(StandInJamlace::kPassword), 0);
    studio.Quit();
}

TEST(SharedSong, AKillKeepsOnlyTakesThatTheServerLacks)
{
    Studio studio;
    StandInJamlace service;
    studio.Launch();
    SignIn(studio, service);
    Join(studio, service);
    RecordSharedTake(studio, service);
    const std::string upload = service.session.Uploads().back().header->StringOr(kKeyFileName);
    // The kill must wait for this entry: the upload's arrival alone does not show that the program
    // knows of it.
    studio.WaitFor("the server's confirmation",
                   [&] { return ReadFile(SongFolder() + "serverfiles.txt").find(upload) != std::string::npos; });
    studio.Kill();

    // Everything had reached the server, so the start asks nothing.
    studio.Launch();
    EXPECT_TRUE(SongsSetAside().empty());

    SignIn(studio, service);
    Join(studio, service);
    // Set only after joining; the next take still reaches the service, but the handler returns no
    // reply to confirm it.
    service.session.OnCall("", [](const DMessagePtr&) { return nullptr; });
    RecordSharedTake(studio, service);
    studio.Kill();

    // The question comes up before the launch is complete, so the wait for the launch follows the
    // answer.
    studio.Start();
    studio.WaitForDialog("Fretgrove");
    studio.User().KeepScreenshot("jamlace-takes-kept");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForLaunch();
    studio.WaitUntilReady();
    EXPECT_EQ(studio.Process().CountInLog("REMOTE RECOVER SONG"), 0);
    // Must hold before the next line takes the first entry.
    ASSERT_EQ(SongsSetAside().size(), 1u);
    studio.Open(SongsSetAside()[0]);
    studio.Switch("riffrecorder.LayerSelect", true);
    studio.WaitFor("Bob's layer and the unsent take", [&] { return studio.LayerCount() == 2; });
    studio.Quit();

    studio.Launch();
    // Still one: a further start neither sets the same take aside again nor removes the song.
    EXPECT_EQ(SongsSetAside().size(), 1u);
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
