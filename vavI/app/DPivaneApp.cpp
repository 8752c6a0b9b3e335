/*
 * Starts the application in two stages and ends it. The constructor prepares what needs no window
 * or engine: the log, folders, value nodes, search paths and the check for leftovers of an earlier
 * run. Ready then loads the loop library, builds the audio graph and opens the main window, in
 * that order. What the first stage learns, such as the launch file and whether there are
 * leftovers, waits in mRun for the launch that follows.
 */
#include "app/DPivaneApp.h"

#include "app/Caches.h"
#include "app/DAppDrumHost.h"
#include "app/DMemoryLock.h"
#include "app/GraphicsFolder.h"
#include "backing/DReWireBay.h"
#include "backing/drums/DDrumLoader.h"
#include "backing/rex/RexLibrary.h"
#include "collaboration/DCollaborationTrackerClient.h"
#include "foundation/DebugLog.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/ContentFiles.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DPreferences.h"
#include "foundation/files/DSearchPath.h"
#include "foundation/parameters/ParameterKeys.h"
#include "network/DNetworkLooper.h"
#include "network/http/DownloadCache.h"
#include "riffs/song/SongMessages.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/dialogs/DPluginHostWindows.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "screens/main/DPivaneWindow.h"
#include "screens/tour/DPivaneWalkThrough.h"
#include "windowing/WebPages.h"
#include "windowing/WindowingMessages.h"
#include "windowing/graphics/DFont.h"

#include <algorithm>
#include <csignal>
#include <ctime>

namespace marrowfen {

namespace {

constexpr char kEdition[] = "FretgroveStandard";
constexpr char kVersion[] = "2.6.7.3529";
constexpr char kBuild[] = "3529";

constexpr int kLargestReWireBlock = 4096;
constexpr int32_t kMainLoopWeight = 2;

constexpr const char* kFonts[] = {"COMSAT NAVY/comsat_navy_unit.ttf", "ZIDU/zidu_md.ttf", "ZIDU/zidu_bd.ttf"};

/// A handler rather than SIG_IGN, which the programs that we start would inherit.
void IgnoreBrokenPipe(int) {}

// The local date as eight digits, year first. tm_year counts from 1900 and tm_mon from 0, hence
// the additions: a tm_mon of 0 prints as 01.
std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm date{};
    localtime_r(&now, &date);
    return Format("%04d%02d%02d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
}

// A library that is already loaded counts as success; any other result throws, which stops Ready
// before it has built anything.
void LoadLoopLibrary()
{
    const RexResult result = REXLoadLibrary();
    if (result != RexResult::NoError && result != RexResult::DLLAlreadyLoaded)
        throw DException("rex dll load error");
}

// Does nothing once at least as many fonts are active as the list holds. With fewer, the whole
// list is activated, not just the missing ones.
void ActivateFonts()
{
    if (ActivatedFontCount() >= std::ssize(kFonts))
        return;
    for (const char* font : kFonts)
        ActivateFontFromResource(GetResourcesFolder() + "main.dat?fonts/" + font);
}

} // namespace

DPivaneApp::DPivaneApp(const std::string& launchFile) : DApplication("app")
{
    // Writing to a pipe or socket whose other end has closed raises this signal, which by default
    // ends the process. With a handler in place the write fails with an error instead.
    std::signal(SIGPIPE, IgnoreBrokenPipe);
    if (!DPreferences::Instance())
        DPreferences::Create();
    OpenLog();
    mSession.UseTempFolder(GetTempFolder());
    AddValueNodes();

    DPivanePanelFactory::CreateInstance(ChooseGraphicsFolder());
    mUserPaths.InitDefaults();
    DSearchPath::Get(kSearchPathSong)->AddFolder(GetSongWorkFolder());
    DSearchPath::Get(kSearchPathRiffs)->AddFolder(GetRiffListPath());
    FindLeftovers();
    RegisterContentSearchPaths();
    // A path that does not exist is passed over without a notice, and startupSong stays unset.
    if (DPath::Exists(launchFile))
        mRun.startupSong.Set(launchFile);

    InstallRemotePaths();
    mPluginWindows = std::make_unique<DPluginHostWindows>();
    DDrumHost::Install(std::make_shared<DAppDrumHost>(mDrumStreaming, mSong.phase));
}

DPivaneApp::~DPivaneApp()
{
    // Unless teardown has done this already, the run is ending abruptly and the next one will offer to recover.
    TakeDown(WorkFolderFate::Kept);
    // The host was given this object's drum streaming flag and song phase, so it is uninstalled
    // before the members are destroyed.
    DDrumHost::Install(nullptr);
    DebugLogClose();
    DSearchPath::DeleteAll();
}

// The cast also gives null when the running application is of another class.
DPivaneApp* DPivaneApp::Instance()
{
    return dynamic_cast<DPivaneApp*>(DApplication::Instance());
}

std::string DPivaneApp::GetProductName() const
{
    return kEdition;
}

std::string DPivaneApp::GetVersion() const
{
    return kVersion;
}

std::string DPivaneApp::GetBuild() const
{
    return kBuild;
}

void DPivaneApp::OpenLog()
{
    DebugLogOpen(CreateDatedLogFile(Format("%s-%s", kEdition, kVersion)));
    DebugLog("APPLICATION: LAUNCHING %s\n", kEdition);
    DebugLog("APPLICATION: DATE %s\n", Today());
    DebugLog("APPLICATION: VERSION %s\n", kVersion);
}

void DPivaneApp::AddValueNodes()
{
    mVersion.SetValue(Format("%s build %s", kEdition, kVersion));
    mStereo.SetChoices({kSwitchOn, kSwitchOff});

    for (DNode* node : {&mVersion, &mSongName, &mSteps.StatusNode()})
        AddChild(node);
    // These nodes are observed as well as added, so their changes reach TargetValueChanged. The
    // list's type is spelled out because its pointers are of different types, from which none
    // could be deduced.
    for (DNode* node : std::initializer_list<DNode*>{&mInputMonitor, &mOutputDevice, &mOutputChannel, &mInputDevice,
                                                     &mInputChannel, &mStereo}) {
        AddChild(node);
        node->AddObserver(this);
    }
}

/// A clean exit empties the work folder. The song layers count too: they may be all that a song has.
void DPivaneApp::FindLeftovers()
{
    // Before the caches go: a Jamlace session's takes may be nowhere else.
    mUnsentTakes = SetAsideUnsentTakes();
    // Anything at all in the riff list folder counts as a leftover, whether or not it can be
    // loaded.
    std::vector<std::string> riffs;
    DPath::Glob(GetRiffListPath() + "*", riffs);
    mRun.hasLeftovers = !riffs.empty();
    const bool takesAreSafe =
        std::ranges::none_of(mUnsentTakes, [](const UnsentTakes& takes) { return takes.keptIn.empty(); });
    // One set of takes without a keptIn folder is enough to spare the caches; with no unsent
    // takes, none_of is true and leftovers alone decide.
    if (mRun.hasLeftovers && takesAreSafe)
        DeleteCaches();
}

void DPivaneApp::Ready()
{
    LoadLoopLibrary();
    DReWireBay::OpenMixer(kLargestReWireBlock);
    SetTaskWeight(kMainLoopWeight);
    // Before there is a song to lock.
    if (mRun.endsWithTheProcess)
        DMemoryLock::LockWhereAllowed();
    ConfigureBays();
    OpenMainWindow();
    // Setting up the graph and the window does not count as the user's edit.
    mSong.modified = false;
    SetRunning(true);
    SetIdleEnabled(true);
}

void DPivaneApp::OpenMainWindow()
{
    ActivateFonts();

    mWindow = std::make_unique<DPivaneWindow>();
    mWindow->SetTitle(kProductName);
    // The window opens busy and cannot be closed, since the launch is still going on when this
    // method returns.
    mWindow->SetBusy(true);
    mWindow->SetCloseAllowed(false);
    AddChild(*mWindow);

    mTracker = DCollaborationTrackerClient::Instance();
    mTracker->SetBrowser(OpenURLInBrowser);
    AddChild(mTracker);
    // Observers are in place before Run, so that the tracker's first notices are not missed.
    mTracker->AddObserver(this);
    mTracker->AuthenticatedNode().AddObserver(this);
    mTracker->Run();

    mWindow->MapKey(' ', kPathSwitcher, kCmdPlayToggle);
    mWindow->MapKey(kCharReturn, kPathSwitcher, kCmdRecordToggle);
    SetMainWindow(mWindow.get());
    mWindow->Open();
}

} // namespace marrowfen
