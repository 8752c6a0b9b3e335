#include "collaboration/CollaborationMessages.h"
#include "e2e/fixture/Studio.h"
#include "support/app/StandInJamlace.h"

#include <gmock/gmock.h>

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
    studio.User().Key("Tab");
    studio.User().Type(StandInJamlace::kPassword);
    studio.User().KeepScreenshot("jamlace-signing-in");
    studio.AnswerDialog("Sign in to Jamlace");
    studio.WaitFor("the login", [&] { return !service.tracker.Calls("login").empty(); });
    studio.WaitUntilReady();
    studio.User().KeepScreenshot("jamlace-signed-in");
}

size_t CountChanges(const StandInServer& server, const std::string& path)
{
    return std::ranges::count_if(server.Messages(kMsgValueChanged),
                                 [&](const DMessagePtr& change) { return change->Has(StandInJamlace::Key(path)); });
}

TEST(SharedSong, TwoMusiciansWorkOnItUntilTheServerFails)
{
    Studio studio;
    StandInJamlace service;
    studio.Launch();
    SignIn(studio, service);

    service.Invite();
    studio.WaitFor("the request for the song", [&] { return service.IsAskedForSong(); });
    service.SendSong();
    service.EndSong();
    studio.WaitForSongTitle("Porch - Jamlace Active");
    studio.WaitUntilReady();
    studio.Switch("riffrecorder.LayerSelect", true);
    studio.WaitFor("Bob's layer", [&] { return studio.LayerCount() == 1; });

    studio.RecordLayer(StereoSignal::Noise(10'007));
    studio.WaitFor("the upload", [&] { return !service.session.Messages(kMsgFileEnd).empty(); });
    EXPECT_THAT(service.session.Uploads().at(0).bytes, testing::StartsWith("wvpk"));

    service.SendChange(kMsgValueChanged, {{StandInJamlace::Key("layer0.mute"), "on"}});
    service.AnnounceLayer(1);
    service.SendLayerFile(1);
    studio.WaitForFrame(LayerControl(0, "Mute"), kFrameOn);
    studio.WaitFor("Bob's second layer", [&] { return studio.LayerCount() == 3; });

    // An echo would have come before this.
    studio.Turn(LayerControl(1, "Gain"), -30);
    studio.WaitFor("the knob's change", [&] { return CountChanges(service.session, "layer10.gain.gain") > 1; });
    EXPECT_EQ(CountChanges(service.session, "layer0.mute"), 0u);
    EXPECT_EQ(service.session.Messages(kMsgLayerRecorded).size(), 1u);
    studio.User().KeepScreenshot("jamlace-song");

    service.session.SendRaw("<html>Bad gateway</html>");
    studio.WaitForLog("DISCONNECTING WITH ERROR");
    studio.WaitFor("the message", [&] { return studio.User().ActiveWindowTitle() == "Fretgrove"; });
    studio.User().KeepScreenshot("jamlace-lost");
    studio.AnswerDialog("Fretgrove");
    studio.WaitForSongTitle("Untitled");
    studio.WaitUntilReady();
    EXPECT_EQ(studio.Process().CountInLog(StandInJamlace::kPassword), 0);
    studio.Quit();
}

} // namespace
} // namespace marrowfen::test
