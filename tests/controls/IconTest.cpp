#include "collaboration/CollaborationMessages.h"
#include "controls/DUrlBitmapCache.h"
#include "controls/icons/DIconButton.h"
#include "foundation/files/AppFolders.h"
#include "foundation/parameters/DControlStringNode.h"
#include "support/TestEnvironment.h"
#include "support/controls/PanelFixture.h"
#include "support/controls/StandInCollaboration.h"
#include "support/foundation/MessageRecorder.h"
#include "support/network/StandInServer.h"
#include "support/network/StandInWebServer.h"
#include "support/windowing/MainLoopHelpers.h"

namespace marrowfen::test {
namespace {

constexpr char kDefault[] = "Guitar_Rhythm.png";
constexpr char kAnnsIcon[] = ".net.path.usericon.ann";
constexpr DColor kPortrait{10, 200, 30};

class Icon : public PanelFixture {
protected:
    Icon()
    {
        // Points the service's host name at the local server, so that user pictures are requested
        // there.
        WriteServiceSettings({{"hostname", mServer.Host()}});
        mServer.Serve("/appservice/", MakeImage(8, 8, kPortrait));
    }

    DIconButton& ShowButton(const std::string& path = "icon", bool inLayerPanel = true)
    {
        MakePanel({{"Icon", {20, 150, 40, 40}}}).AddIconButton("Icon", path, inLayerPanel);
        ShowPanel();
        return Control<DIconButton>("Icon");
    }

    const std::string mStock = GetResourcesFolder() + "LayerIcons/";
    StandInWebServer mServer;
    StandInCollaboration mCollaboration;
    DControlStringNode& mIcon = AddNode<DControlStringNode>("icon", "Bass.png");
};

TEST_F(Icon, AValueFromOutsideLoadsNothingButStockPictures)
{
    const std::string secret = MakeScratchFolder() + "/secret.bmp";
    WriteFile(secret, MakeImage(8, 8, kPortrait));
    // With a session open, a missing connection can't be the reason that nothing is loaded.
    mCollaboration->connected = true;
    const DIconButton& button = ShowButton();

    // A bare stock name and a full path into the stock folder are kept. A path through some other
    // LayerIcons folder is reduced to its file name, and paths that climb out of the folder fall
    // back to the default. The secret file is a readable picture, so only its place can rule it
    // out.
    const std::pair<std::string, std::string> cases[] = {
        {"Drums.png", "Drums.png"},
        {mStock + "Melody.png", mStock + "Melody.png"},
        {"/elsewhere/LayerIcons/Bass.png", "Bass.png"},
        {secret, kDefault},
        {"../fretgrove.png", kDefault},
        {mStock + "../fretgrove.png", kDefault},
        {mServer.Address("/appservice/"), kDefault},
        {"", kDefault},
    };
    for (const auto& [given, kept] : cases) {
        mIcon.SetValue(given);
        Settle();
        EXPECT_EQ(mIcon.GetValue(), kept) << given;
        EXPECT_EQ(button.ShownPath(), kept) << given;
    }
    EXPECT_TRUE(mServer.Requests().empty());
}

TEST_F(Icon, TheGridOffersTheUsablePicturesAndAReleasePicksOne)
{
    // The password file is left out, so five pictures fill a grid of three columns and two rows.
    mIcon.SetChoices({"Bass.png", "/etc/passwd", "Drums.png", "Melody.png", "Keys_Piano.png", "Vocal_Lead.png"});
    ShowButton();

    Click(Centre("Icon"));
    ASSERT_TRUE(mWindow->GetPopupView()) << "a plain click shows the grid";
    // The button spans 2 to 6 across and 15 to 19 down. In the layer panel the grid starts at its
    // right edge, level with its top; elsewhere the bottoms line up, so it starts at 19 - 12 = 7.
    EXPECT_EQ(mWindow->GetPopupView()->Frame(), (DRect{6, 15, 17, 12}));
    Click({20, 24});
    EXPECT_EQ(mIcon.GetValue(), "Bass.png") << "the sixth cell is empty";
    EXPECT_FALSE(mWindow->GetPopupView());

    Control<DIconButton>("Icon").SetInLayerPanel(false);
    Press(Centre("Icon"));
    EXPECT_EQ(mWindow->GetPopupView()->Frame(), (DRect{6, 7, 17, 12}));
    // 8 across and 9 down from the grid's corner is the middle cell of the second row, the fifth
    // picture.
    Release({14, 16});
    EXPECT_EQ(mIcon.GetValue(), mStock + "Vocal_Lead.png");

    // Removing the panel while the button is held must take the grid along, since the grid is the
    // window's popup and not part of the panel.
    Press(Centre("Icon"));
    mWindow->RootView().RemoveView(mPanel);
    EXPECT_FALSE(mWindow->GetPopupView());
}

TEST_F(Icon, AGridThatWouldHangOutOfTheWindowEndsAtItsEdge)
{
    mIcon.SetChoices(std::vector<std::string>(12, "Bass.png"));
    DIconButton& button = ShowButton();
    const float edge = mWindow->RootView().Frame().Bottom();
    // Puts the button on the window's bottom edge. Positions count from the panel, so the panel's
    // own offset comes off.
    button.SetPosition({0, edge - button.Frame().height - mPanel->Frame().y});

    button.MouseDown({}, kPrimaryButton);
    EXPECT_FLOAT_EQ(mWindow->GetPopupView()->Frame().Bottom(), edge);
}

TEST_F(Icon, AMusiciansPictureArrivesInASessionAndAClickOpensTheirProfile)
{
    auto& tracker = AddNode<MessageRecorder>("tracker");
    mCollaboration->tracker = &tracker;
    ShowButton();
    mIcon.SetValue(kAnnsIcon);
    Settle();
    EXPECT_EQ(mIcon.GetValue(), kDefault) << "there is no session";

    mCollaboration->connected = true;
    mIcon.SetValue(kAnnsIcon);
    EXPECT_TRUE(PumpUntil([&] { return ColorAt(Centre("Icon")) == kPortrait; }));

    // The secondary click must send nothing: exactly one command is expected after both clicks.
    Click(Centre("Icon"), kSecondaryButton);
    Click(Centre("Icon"));
    ASSERT_EQ(tracker.Commands(), std::vector<std::string>{kCmdShowMemberProfile});
    EXPECT_EQ(tracker.Last(kMsgCommand)->StringOr(kKeyCreator), "ann");
}

TEST_F(Icon, TheMonitorKeepsTheUsersOwnPictureWhileTheyAreLoggedIn)
{
    auto& icon =
        *mApp.MakeChild<DNode>("lb")->MakeChild<DNode>("mlyr")->MakeChild<DControlStringNode>("icon", kAnnsIcon);
    mCollaboration->authenticated = true;
    const DIconButton& button = ShowButton(icon.Path(), false);
    // The node takes a stock picture, but for this node the button must go on showing the user's
    // own.
    icon.SetValue("Bass.png");
    Settle();
    EXPECT_EQ(button.ShownPath(), kAnnsIcon);
}

TEST_F(Icon, TheCacheDownloadsOnceAndForgetsFailures)
{
    using enum DUrlBitmapCache::Status;
    DBitmap picture;
    const auto fetch = [&] {
        // Asks again until the download has ended either way, because GetBitmap answers Pending in
        // the meantime.
        auto status = Pending;
        EXPECT_TRUE(WaitUntil([&] {
            status = DUrlBitmapCache::Instance().GetBitmap(mServer.Address("/cover"), picture);
            return status != Pending;
        }));
        return status;
    };

    mServer.Serve("/cover", "<html>Try again later</html>");
    EXPECT_EQ(fetch(), Failed);
    mServer.Serve("/cover", MakeImage(8, 4, kPortrait));
    EXPECT_EQ(fetch(), Ready);
    EXPECT_EQ(fetch(), Ready);
    EXPECT_EQ(picture.Height(), 4);
    // Three fetches but two requests: the failure was tried again, and the second Ready came from
    // the cache.
    EXPECT_EQ(mServer.Requests().size(), 2u);

    EXPECT_NE(DUrlBitmapCache::Instance().GetBitmap(mServer.Address("/missing"), picture), Ready);
    EXPECT_FALSE(picture.IsValid()) << "the former picture must not stand in";
}

} // namespace
} // namespace marrowfen::test
