/*
 * Opens a drum session, from a local file or the drum server, lists its parts and loads the chosen
 * one. SelectDrummer leads up to the choice: OpenSession finds the session, ListParts keeps its
 * place in mLocation and fills the choices, and SelectPart hands a new choice to PostLoadPart.
 * From there a job for the drum loader runs RemoteLoadPart, which finds, reads and applies the
 * part file. mSessionLock guards mLocation and mLastPartFile between the two sides; methods take
 * it again while a caller holds it, so it has to be recursive.
 */
#include "backing/drums/DDrummerBay.h"

#include "backing/BackingMessages.h"
#include "backing/drums/DDrumHost.h"
#include "backing/drums/DDrumLoader.h"
#include "backing/drums/DPartLoadStatus.h"
#include "effects/DReverbBay.h"
#include "foundation/DIntNode.h"
#include "foundation/DStringNode.h"
#include "foundation/DebugLog.h"
#include "foundation/files/ArchiveCache.h"
#include "foundation/files/ContentFiles.h"
#include "foundation/files/DPath.h"
#include "foundation/files/DSearchPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/parameters/DControlFloatNode.h"
#include "foundation/parameters/DControlStringNode.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr char kPartExtension[] = ".pdp";

bool CanStream()
{
    return DDrumHost::Installed()->CanStreamDrums();
}

/// Appends the files that the drum server lists at an address; none when it cannot be read.
void ListRemoteFiles(const std::string& address, DStringList& paths)
{
    std::string listing;
    try {
        listing = ReadTextFileString(address);
    } catch (const DException& exception) {
        DException::Log(exception);
    }
    // A listing of "/a.pdp\r\n/b.pdp" gives two addresses: the carriage return becomes a second
    // line end, and the size test drops an empty line between them.
    const std::string server = DDrumHost::Installed()->WebServerAddress();
    // Without its leading slash a line would become part of the host's name.
    for (const std::string& line : Tokenize(ReplaceAll(listing, "\r", "\n"), '\n'))
        if (line.size() > 1 && line.front() == '/')
            paths.push_back(server + line);
}

// Cuts at the first dot, so "Verse.pdp" becomes "Verse"; FindPartFile puts the extension back. A
// file name that starts with a dot gives an empty name, which ListParts removes.
std::string PartNameOf(const std::string& path)
{
    const std::string name = BaseNameOf(path);
    return name.substr(0, name.find('.'));
}

// Compares in lower case and by ending, so "None", "NONE" and "Rock/" all count as no part, as
// does an empty name.
bool NamesNoPart(const std::string& name)
{
    const std::string lowered = ToLower(name);
    return lowered.empty() || lowered.ends_with("none") || lowered.ends_with("html>") || lowered.ends_with('/');
}

} // namespace

// Sessions.

void DDrummerBay::ListDrummers(DStringList& names, bool refresh)
{
    static DLock lock("drummerlock");
    static DStringList sessions;

    DScopedLock guard(lock);
    // Once filled, the list holds at least kGetMoreDrums, so a search that found no sessions is
    // not repeated until a caller asks for a refresh.
    if (refresh || sessions.empty()) {
        sessions.clear();
        DSearchPath::Get(kSearchPathDrumSessions)->FindAll("*.mrd", sessions);
        std::transform(sessions.begin(), sessions.end(), sessions.begin(), BaseNameOf);
        sessions.push_back(kGetMoreDrums);
    }
    names = sessions;
}

void DDrummerBay::SelectDrummer(const std::string& sessionName, const std::string& partName, int64_t intensity)
{
    DScopedLock guard(mSessionLock);
    // Another session's part is another part, even under the same name.
    if (sessionName != mSessionName)
        mPartName = kNoChoice;

    mScreen->Clear();
    // OpenSession has to come before SetSession, because it compares the name with the previous
    // one in mSessionName. SelectPart needs the choices that OpenSession lists, and FindScreen
    // needs the location that it stores.
    OpenSession(sessionName);
    SetSession(sessionName);
    SelectPart(partName, intensity);
    mScreen->SetValue(FindScreen());
}

void DDrummerBay::OpenSession(const std::string& name)
{
    std::string path;
    if (FindDrumSessionFile(name, path)) {
        auto archive = ArchiveCache::Open(path);
        // Returning here leaves mArchive, mLocation and the list of parts as the previous session
        // set them.
        if (!archive)
            return DException::Report(DException("The drum session \"" + name + "\" is damaged and cannot be read."));
        mScreen->SetValue(name);
        mArchive = std::move(archive);
        ListParts(path);
    } else if (CanStream() && IsPathComponent(name) && name != mSessionName) {
        // Reached when no local file has that name. The session that is already selected is not
        // listed from the server again.
        ListParts(DDrumHost::Installed()->DrumSearchAddress() + '/' + name);
    }
}

void DDrummerBay::SelectPart(const std::string& name, int64_t intensity)
{
    DStringList parts;
    mPart->GetChoices(parts);
    if (parts.empty()) {
        mPart->SetValue(kNoChoice);
    } else if (name == kNoChoice || std::find(parts.begin(), parts.end(), name) == parts.end()) {
        if (parts.size() > 1)
            mPart->SetIndex(static_cast<int>(parts.size()) - 1);
    } else if (name != mPartName || intensity != mDrummer->GetIntensity()) {
        // A load is posted when either the name or the intensity differs, so choosing the same
        // part at another intensity reads it again, while repeating both does nothing.
        mPartName = name;
        mPart->SetValue(name);
        PostLoadPart(name, intensity);
    }
}

std::string DDrummerBay::FindScreen() const
{
    // A remote screen is accepted without a test for its existence as long as drums can be
    // streamed; a local one has to exist. Otherwise the screen is empty.
    const std::string screen = FindInSession("drumscreen.*");
    return (IsRemotePath(screen) && CanStream()) || DPath::Exists(screen) ? screen : "";
}

void DDrummerBay::ListParts(const std::string& sessionPath)
{
    DScopedLock guard(mSessionLock);
    // Saves a second request for the folder that is listed already. A local session leaves
    // remoteFolder empty, so its path gets past this test and is listed anew each time.
    if (sessionPath == mLocation.remoteFolder)
        return;

    mLocation = {};
    if (IsRemotePath(sessionPath)) {
        if (CanStream())
            mLocation.remoteFolder = sessionPath;
    } else if (!sessionPath.empty()) {
        const auto searchPath = std::make_shared<DSearchPath>();
        searchPath->AddFolder(sessionPath + '?');
        mLocation.searchPath = searchPath;
    }

    DStringList parts;
    // mLocation has to be final by now, since the search reads it through GetLocation. If it was
    // left empty, as for a remote session without streaming, the part choices become empty too.
    FindAllInSession(std::string("*") + kPartExtension, parts);
    std::transform(parts.begin(), parts.end(), parts.begin(), PartNameOf);
    std::erase(parts, "");
    mPart->SetChoices(parts);
}

DDrummerBay::Location DDrummerBay::GetLocation() const
{
    DScopedLock guard(mSessionLock);
    return mLocation;
}

void DDrummerBay::FindAllInSession(const std::string& pattern, DStringList& paths) const
{
    // Works on a copy, whose shared pointer keeps the search path alive even if ListParts replaces
    // mLocation during the search.
    const Location location = GetLocation();
    if (location.searchPath)
        location.searchPath->FindAll(pattern, paths);
    else if (!location.remoteFolder.empty() && CanStream())
        ListRemoteFiles(location.remoteFolder + '/' + pattern, paths);
}

std::string DDrummerBay::FindInSession(const std::string& pattern) const
{
    DStringList paths;
    FindAllInSession(pattern, paths);
    return paths.empty() ? "" : paths.front();
}

// Parts.

void DDrummerBay::PostLoadPart(const std::string& partName, int64_t intensity)
{
    DScopedLock guard(mSessionLock);
    const std::string name = NamesNoPart(partName) ? "" : partName;
    if (name.empty()) {
        mPartName.clear();
        mPart->SetValue("");
        mDrummer->SetPower(false);
    }

    // Disposed players can never change level again, so even the same file has to be read anew.
    mDrummer->DisposePlayers();
    mLastPartFile.clear();

    // Without a loader nothing is read, and the drummer stays without the players disposed of
    // above.
    if (auto* loader = FindNode<DDrumLoader>(kPathDrumLoader)) {
        mDrummer->SetLoader(loader);
        PostRemoteLoadPart(
            *loader, MakeMessage(kMsgRunFunction, {{kKeyRequestedPart, name}, {kKeyRestoreIntensity, intensity}}));
    }
}

void DDrummerBay::PostSessionWork(std::function<void()> work)
{
    auto* loader = FindNode<DDrumLoader>(kPathDrumLoader);
    // With no loader the work runs at once on the calling thread, so it must not count on being on
    // the loader's.
    if (!loader)
        return work();
    const DMessagePtr job = mDrummer->MakeLoaderJob(std::move(work));
    job->SetNode(kKeyDrumBay, this);
    loader->SendMessage(loader, job);
}

void DDrummerBay::PostChoiceWork()
{
    if (auto* loader = FindNode<DDrumLoader>(kPathDrumLoader))
        SendMessage(loader, mFollowChoices);
    else
        FollowChoices();
}

void DDrummerBay::PostRemoteLoadPart(DDrumLoader& loader, const DMessagePtr& request)
{
    const DMessagePtr job = mDrummer->MakeLoaderJob([this, request] { RemoteLoadPart(request); });
    job->SetNode(kKeyDrumBay, this);
    loader.SendMessage(&loader, job);
}

void DDrummerBay::RemoteLoadPart(const DMessagePtr& request)
{
    const std::string* name = request->PeekString(kKeyRequestedPart);
    if (!name)
        return;
    // Declared outside the try block so that it lasts through the reading and the logging of a
    // failure; its destructor then clears the status and releases the window on either path.
    DPartLoadStatus status(*this, *name);
    status.HoldWindow();
    try {
        ReadPart(*name, *request);
    } catch (const DException& exception) {
        DException::Log(exception);
    }
}

std::string DDrummerBay::FindPartFile(const std::string& name) const
{
    const std::string file = name + kPartExtension;
    if (name.empty() || !IsPathComponent(file))
        return {};
    // A local search takes a pattern, so a part name that contains "*" has to be escaped or it
    // could match another part's file. The server is asked for the plain name.
    return FindInSession(GetLocation().searchPath ? DPath::EscapePattern(file) : file);
}

void DDrummerBay::ReadPart(const std::string& name, const DMessage& request)
{
    const std::string file = FindPartFile(name);
    if (!DPath::Exists(file))
        return;
    {
        DScopedLock guard(mSessionLock);
        // Compares and records in one step under the lock. If the same part is posted twice before
        // the loader gets to it, the first job reads the file and the second stops here.
        // PostLoadPart clears the record, so a later post reads the file again.
        if (std::exchange(mLastPartFile, file) == file)
            return;
    }

    mDrummerId->SetValue(0);
    const DMessagePtr part = ReadMessageFile(file);
    if (part->Has(kKeyBadMetaData))
        DebugLog("DDrummerBay: the part %s cannot be read\n", file);
    // The intensity from the request replaces the one in the file, if it has one.
    if (const auto intensity = request.FindInt64(kKeyRestoreIntensity))
        part->SetInt64(kKeyRestoreIntensity, *intensity);
    // LoadSections is given nothing but this message, so the folder has to travel in it.
    part->SetString(kKeyPartPath, FolderOf(file));
    ApplyPart(part);
}

void DDrummerBay::ApplyPart(const DMessagePtr& part)
{
    mDrummer->LoadSections(part);

    // Read here, as a window would set the reverb's parameters: reading settings builds their keys, which the audio
    // thread must not. The reverb hears of each change in a turn of its own, and of nothing when nothing changes.
    const bool setsReverb = part->ReplaceKeyPrefix("REVERB", Path());
    // Skipped only when the part brings no reverb settings and the mix and bypass already match
    // what the lines below would write.
    if (!setsReverb && IsReverbAsAPartLeavesIt())
        return;
    const DMessagePtr settings = MakeMessage(kMsgReadState);
    // The closing dot keeps out keys of a node whose path merely begins with the reverb's path.
    const std::string reverbKeys = mReverb->Path() + '.';
    for (const auto& [key, item] : part->Items())
        if (key.starts_with(reverbKeys))
            settings->SetItem(key, item->Clone());
    // Written after the loop, so that the mix and bypass set here win over the part's own.
    settings->SetFloat(mReverb->Path() + ".mix", kFullyWet);
    // An effect's switch is "on" while it runs.
    settings->SetString(mReverb->Path() + ".bypass", HasAmbience() ? kSwitchOn : kSwitchOff);
    mReverb->ReadState(settings);
}

bool DDrummerBay::IsReverbAsAPartLeavesIt() const
{
    // An exact comparison is enough, because ApplyPart writes this same constant. The reverb must
    // have a "mix" node, as the result of the search is used unchecked.
    return mReverb->FindNode<DControlFloatNode>("mix")->GetValue() == kFullyWet &&
           mReverb->BypassNode().Equals(HasAmbience() ? kSwitchOn : kSwitchOff);
}

} // namespace marrowfen
