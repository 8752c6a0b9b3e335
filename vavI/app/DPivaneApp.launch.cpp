#include "app/DPivaneApp.h"

#include "app/Caches.h"
#include "app/DLaunchError.h"
#include "app/Settings.h"
#include "backing/drums/DDrummerBay.h"
#include "foundation/DebugLog.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/ContentFiles.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DReplacementFile.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/PathNames.h"
#include "riffs/DRiffBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "screens/ScreensMessages.h"
#include "screens/dialogs/DLicenseDialog.h"
#include "screens/main/DPivaneWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"

namespace marrowfen {

namespace {

/// Followed by the version, so that each version asks once.
constexpr char kPrefAgreedTo[] = "3LicenseAgreedTo_";
constexpr char kPrefFirstLaunch[] = "FirstLaunch";
constexpr char kAgreementTitle[] = "License Agreement";

constexpr const char* kDemoSongs[] = {"DemoSongMultitrack.fgs", "DemoSongHuge.fgs", "DemoSongMedium.fgs",
                                      "DemoSongMixed.fgs"};

/// Empty when there is no such file, or it cannot be read.
std::string ReadTerms(const std::string& path)
{
    try {
        return DPath::Exists(path) ? ReadTextFileString(path) : std::string();
    } catch (const DException& error) {
        DException::Log(error);
        return {};
    }
}

bool UserAgreesTo(const std::string& terms, DWindow* parent)
{
    DLicenseDialog dialog(terms);
    dialog.ShowBlocking(parent);
    return dialog.Agreed();
}

std::string DemoSongOr(const std::string& songFolder, const std::string& fallback)
{
    for (const char* name : kDemoSongs)
        if (const std::string path = WithTrailingSlash(songFolder) + name; DPath::Exists(path))
            return path;
    return fallback;
}

/// Each version asks once. False when the user refuses.
bool ObtainAgreement(const std::string& version, DWindow* parent)
{
    const std::string agreedKey = kPrefAgreedTo + version;
    if (UserSettings()->Has(agreedKey))
        return true;

    const std::string path = GetResourcesFolder() + "EULA.txt";
    if (!DPath::Exists(path))
        throw DLaunchError(kAgreementTitle,
                           "The End User License Agreement is missing.  Fretgrove can not run without it.");

    const std::string terms = ReadTerms(path);
    if (terms.empty())
        return true;
    if (!UserAgreesTo(terms, parent))
        return false;
    StoreSetting(agreedKey, 1);
    return true;
}

} // namespace

void DPivaneApp::OnWindowReady(const DMessagePtr&)
{
    if (!mWindow || std::exchange(mWindowIsReady, true))
        return;
    if (DNode* effectEdit = mWindow->EffectEditNode())
        effectEdit->AddObserver(this);
    FinishLaunch();
}

/// The launch goes on in OnSongLoaded, and ends when the ping does.
void DPivaneApp::FinishLaunch()
{
    // What a kill left half written in the user's folders; another instance's files stay.
    DReplacementFile::RemoveAbandoned();
    mSession.WorkFolder().RemoveDiscarded();
    CleanLinkCache();
    if (!mRun.hasLeftovers)
        CleanSongWorkFolder(true, false, false);

    mSteps.SetBusy(false);
    if (!ObtainAgreement(GetVersion(), GetMainWindow()))
        return LeaveWithoutAgreement();

    DStringList drummers;
    DDrummerBay::ListDrummers(drummers, true);

    const DMessagePtr settings = UserSettings();
    mUseFloat = settings->Int64Or(kPrefUseFloat, mUseFloat) != 0;
    mDrumStreaming = settings->Int64Or(kPrefShouldDrumStream, mDrumStreaming) != 0;
    const bool firstLaunch = settings->Int64Or(kPrefFirstLaunch, 0) == 0;
    if (firstLaunch)
        StoreSetting(kPrefFirstLaunch, 1);

    StartLoaders();
    OpenFirstSong(firstLaunch);
}

/// What a crash has left in the work folder is still there for the next launch.
void DPivaneApp::LeaveWithoutAgreement()
{
    mRun.quitting = true;
    mSteps.ShowNotice(kAgreementTitle, "You must agree to the End User License Agreement to use Fretgrove.");
    DeleteCaches();
    TakeDown(WorkFolderFate::Kept);
    Stop();
}

void DPivaneApp::OpenFirstSong(bool firstLaunch)
{
    for (const UnsentTakes& takes : std::exchange(mUnsentTakes, {}))
        mSession.TellOfUnsentTakes(takes);
    // This comes before any other song, which would take the leftovers' place in the work folder.
    const bool recover =
        mRun.hasLeftovers && mSteps.AskYesOrNo("Recover Files", "Fretgrove did not exit correctly. \n"
                                                                "Would you like to try to recover the last song file?");
    const std::string startupSong = mRun.startupSong.Take();
    mRun.launchSongChosen = true;
    mSteps.SetBusy(true);
    if (recover)
        return PostJob(&DPivaneApp::RemoteRecoverSongAfterCrash);
    if (mRun.hasLeftovers)
        CleanSongWorkFolder(true, false, false);

    const bool isUsersSong = startupSong.size() > 1;
    std::string path = isUsersSong ? startupSong : GetResourcesFolder() + kDefaultSongFile;
    if (firstLaunch && !isUsersSong)
        path = DemoSongOr(GetUserPath(kPrefSongPath), path);
    PostJob(&DPivaneApp::OpenSong, MakeMessage(kMsgData, {{kKeyPath, path}, {kKeySavable, isUsersSong}}));
}

void DPivaneApp::OnSongLoaded(const DMessagePtr&)
{
    mSteps.SetBusy(true);
    mLoopFiles.AskAgain();
    const DMessagePtr settings = UserSettings();

    // After a crash the amp plug-in is the first suspect, and a recovered song is in no file yet. The monitoring that
    // the musician chose comes back all the same, and so the tour that they have seen stays away.
    const bool restoresMonitor = settings->StringOr(kPrefInputMonitor) == kSwitchOn;
    if (restoresMonitor)
        mInputPreset.Restore(settings, /*withAmp=*/!mRun.hasLeftovers);
    if (!mRun.hasLeftovers)
        ClearModified();

    if (mRun.launching) {
        if (!restoresMonitor && settings->Int64Or(kPrefShowTour, 1) == 1)
            SendOnceSongIsOpen(MakeCommand(kCmdWalkThrough));
        SendOnceSongIsOpen(MakeMessage(kMsgStartPing));
    } else {
        mConnections.ClosePing();
        if (!IsSessionConnected())
            mSteps.PostNotBusy("song loaded");
    }
    mSteps.AllowClosing();
}

/// The engine reports the playlist while the job that loads the song may still be finishing, and until it has,
/// commands are refused.
void DPivaneApp::SendOnceSongIsOpen(const DMessagePtr& message)
{
    if (mSong.phase.IsLoading())
        mSteps.RetryOnNextTick(MakeFunctionMessage([this, message] { SendOnceSongIsOpen(message); }));
    else
        mSteps.SendToSelf(message);
}

void DPivaneApp::EndLaunch()
{
    DebugLog("APPLICATION LAUNCHING DONE\n");
    mRun.launching = false;
    mRun.hasLeftovers = false;
    ClearStatus();
}

void DPivaneApp::InstallDrumSession(const std::string& path)
{
    if (!IsDrumSessionFile(path))
        return mSteps.ShowNotice("Cannot Install an Stickwell", "The file " + FileNameOf(path) +
                                                                    " is not a Stickwell, or it is damaged, so "
                                                                    "nothing has been installed.");
    const std::string terms = ReadTerms(path + "?license.txt");
    if (!terms.empty() && !UserAgreesTo(terms, GetMainWindow()))
        return;

    const std::string name = GetDrumSessionName(path);
    if (name.empty() || !DPath::Copy(path, GetDrumSessionFolder() + name + ".mrd"))
        return mSteps.ShowNotice("Cannot Install an Stickwell",
                                 "The Stickwell file could not be copied to " + GetDrumSessionFolder() + ".");

    DStringList drummers;
    DDrummerBay::ListDrummers(drummers, true);
    mGraph.switcher->Post([switcher = mGraph.switcher.get(), drummers] {
        for (DRiffBay* riff : switcher->GetRiffs())
            riff->GetDrummerBay()->SetDrummerList(drummers);
    });
    mSteps.ShowNotice("Stickwell installed", "The Stickwell file is installed and ready to use.");
}

} // namespace marrowfen
