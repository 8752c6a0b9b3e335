// The parts of publishing and of the launch notice that need no window.

#include "app/AppMessages.h"
#include "app/DWorkFolder.h"
#include "app/publish/DPublisher.h"
#include "app/publish/LaunchNotice.h"
#include "foundation/files/DPreferences.h"
#include "screens/dialogs/DSongbeamDialog.h"
#include "support/TestEnvironment.h"
#include "support/app/StandInServices.h"

#include <gmock/gmock.h>

namespace marrowfen::test {
namespace {

TEST(SongMetadata, TellsWhereTheSongCameFrom)
{
    const DMessagePtr choices = StandInPublisher::Options();
    DMessage request;
    AddSongDetails(request, "ada", {.genre = "Delta Blues", .licence = 7});

    // With no origin given, both flags are written as "0" and the session's key is left out. The
    // genre is put in lower case, from "Delta Blues" to "delta blues".
    const DMessagePtr own = MakeSongMetadata(request, *choices, {});
    EXPECT_EQ(own->StringOr("Genre"), "delta blues");
    EXPECT_EQ(own->StringOr("iOS") + own->StringOr("Collaboration"), "00");
    EXPECT_EQ(own->FindString("License"), "");
    EXPECT_FALSE(own->Has("Jamlace"));

    // The same request as above, so the genre is missing here because of the origin alone.
    const DMessagePtr shared = MakeSongMetadata(request, *choices, {.isFromMobileDevice = true, .sessionSong = "jam"});
    EXPECT_FALSE(shared->Has("Genre"));
    EXPECT_EQ(shared->StringOr("iOS") + shared->StringOr("Collaboration"), "11");
    EXPECT_EQ(shared->StringOr("Jamlace"), "jam");
}

TEST(Publisher, DoesNotTakeSilenceForAnAnswerNorAMissingArchiveForASong)
{
    DPreferences::Create();
    StandInServer server;
    // A handler that returns null sends no answer. The calls below therefore end by the call
    // limit, which has to be short to keep the test quick.
    for (const char* procedure : {"login", "songbeam_msg", "file_meta"})
        server.OnCall(procedure, [](const DMessagePtr&) { return nullptr; });
    DPublisher publisher(nullptr);
    publisher.SetCallLimit(100'000);
    publisher.Run();
    ASSERT_EQ(publisher.Connect(kLoopback, server.Port()), 0);

    // Silence has a result of its own, so that it is not mistaken for a refused password.
    EXPECT_EQ(publisher.SignIn("ada", "word", "test"), DPublisher::LoginResult::Unanswered);
    EXPECT_EQ(publisher.FetchOptions(), nullptr);
    EXPECT_FALSE(publisher.SendMetadata(MakeMessage()));
    // The scratch folder is new and holds no song to pack.
    EXPECT_FALSE(publisher.PackSong(DWorkFolder(MakeScratchFolder() + "/")));
    DPreferences::Destroy();
}

TEST(LaunchNotice, AsksOnlyAServiceThatIsSet)
{
    // These settings are handed in twice: without a service they must not lead to an address, and
    // with one they add the device's parameters.
    const DMessagePtr settings = MakeMessage(kMsgData, {{kPrefDeviceName, "Box & Co"}, {kPrefOwnsMobileDevice, 1}});
    WriteServiceSettings({});
    EXPECT_EQ(LaunchNoticeUrl("Fretgrove", "3529", *settings, true), "");

    WriteServiceSettings({{"hostname", "web.test"}, {"accountname", "a b"}});
    // Values are percent-encoded: "a b" becomes "a%20b" and "Box & Co" becomes "Box%20%26%20Co",
    // as a bare ampersand would start a new parameter. The program's name is in lower case in the
    // path but unchanged as the title.
    const std::string plain =
        "http://web.test/appservice/fretgrove/launch/?username=a%20b&version=3529&title=Fretgrove&os=macos";
    EXPECT_EQ(LaunchNoticeUrl("Fretgrove", "3529", DMessage(), false), plain);
    EXPECT_EQ(LaunchNoticeUrl("Fretgrove", "3529", *settings, true),
              plain + "&device=Box%20%26%20Co&iosdevice=true&rcs=true");
}

TEST(LaunchNotice, OffersNothingButWebPages)
{
    StandInWebServer web;
    const auto noticeFor = [&](const std::string& answer) {
        web.Serve("/launch", answer);
        return FetchLaunchNotice(web.Address("/launch"));
    };
    const auto offering = [](const char* url) {
        return MakeMessage(kMsgData, {{"message", "News?"}, {"url", url}})->ToMetaText();
    };

    // The web address fills the first and the third field, with the message between them.
    EXPECT_THAT(noticeFor(offering("https://web.test/news")),
                testing::Optional(testing::FieldsAre("https://web.test/news", "News?", "https://web.test/news")));
    // Each has a message like the offer above, so it is the address alone that rules the notice
    // out.
    for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "ssh://web.test", ""})
        EXPECT_FALSE(noticeFor(offering(url))) << url;
    EXPECT_FALSE(noticeFor("<html>no message</html>"));
}

} // namespace
} // namespace marrowfen::test
