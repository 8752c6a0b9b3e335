/*
 * Lets the user walk through folders and settle on one path to open, save under or choose. Each
 * change of folder goes through `ShowFolder`, which sets `mFolder` and refills both lists from it;
 * the name field is resolved against the same folder by `TypedPath`. Selecting a row fills in the
 * name, and editing the name clears the selection, so the two do not compete. `Accept` tests the
 * result for the kind of chooser, and either complains, moves to another folder or ends in
 * `Finish`, which stores the path and closes.
 */
#include "windowing/dialogs/DFileChooser.h"

#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "windowing/dialogs/DQuestionDialog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace marrowfen {

namespace {

namespace fs = std::filesystem;
using enum DControlKind;

constexpr DCommandId kPlaceChosen = CommandId("plac");
constexpr DCommandId kEntrySelected = CommandId("entr");
constexpr DCommandId kEntryOpened = CommandId("eopn");
constexpr DCommandId kNameEdited = CommandId("name");
constexpr DCommandId kGoUp = CommandId("up  ");
constexpr DCommandId kNewFolder = CommandId("nfld");

// The last three characters of the first pattern are the extension that a saved file gets.
constexpr size_t kExtensionLength = 3;

DDialogLayout ChooserLayout(DFileChooser::Kind kind, const std::string& title)
{
    using Kind = DFileChooser::Kind;
    const char* verb = kind == Kind::Save ? "Save" : kind == Kind::Open ? "Open" : "Choose";
    DDialogLayout layout{
        .title = title,
        .width = 620,
        .controls = {
            {.kind = PopUp, .number = DFileChooser::kPlaces, .caption = "Folder", .command = kPlaceChosen},
            {.kind = List,
             .number = DFileChooser::kEntries,
             .command = kEntrySelected,
             .lines = 11,
             .openCommand = kEntryOpened},
            {.kind = EditField, .number = DFileChooser::kName, .caption = "Name", .command = kNameEdited},
            {.kind = Text, .number = DFileChooser::kComplaint},
            {.kind = SideButton, .text = "Up", .command = kGoUp},
            {.kind = Button, .text = "Cancel", .command = kButtonCancel},
            {.kind = DefaultButton, .text = verb, .command = DFileChooser::kAccept},
        }};
    // Its place after the default button does no harm: side buttons stand on the left in table
    // order, so this one follows "Up".
    if (kind != Kind::Open)
        layout.controls.push_back({.kind = SideButton, .text = "New Folder...", .command = kNewFolder});
    return layout;
}

bool IsFolder(const fs::path& path)
{
    // With an error code, a path that is missing or cannot be examined gives false instead of an
    // exception.
    std::error_code error;
    return fs::is_directory(path, error);
}

/// Absolute, and without a trailing separator but for the root's.
fs::path Tidied(const fs::path& path)
{
    // Works on the text alone, without resolving symbolic links: "/music/old/../new/" becomes
    // "/music/new/", which has no file name, so its parent path "/music/new" is returned.
    std::error_code error;
    const fs::path tidy = fs::absolute(path, error).lexically_normal();
    return tidy.has_filename() ? tidy : tidy.parent_path();
}

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && IsFolder(home) ? home : "/";
}

std::string NearestFolder(const std::string& path)
{
    // Climbs until a folder exists: with no "/music/gone", the path "/music/gone/take" gives
    // "/music". The climb stops at the root, which has no relative part. A bare name says nothing
    // of a place, so it gives the home folder.
    if (!Contains(path, "/"))
        return HomeFolder();
    fs::path folder = Tidied(path);
    while (folder.has_relative_path() && !IsFolder(folder))
        folder = folder.parent_path();
    return folder;
}

void SortByName(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return ToLower(a) < ToLower(b); });
}

std::string Quoted(const std::string& path)
{
    return "\"" + fs::path(path).filename().string() + "\"";
}

} // namespace

DFileChooser::DFileChooser(Kind kind, const std::string& title, std::string startPath,
                           std::vector<std::string> patterns)
    : DGenericDialog(ChooserLayout(kind, title)),
      mKind(kind),
      mStartPath(std::move(startPath)),
      mPatterns(std::move(patterns))
{
}

void DFileChooser::Show()
{
    // A start path that is a folder only says where to begin; anything else also supplies the name
    // to save under.
    if (mKind == Kind::Save && !IsFolder(mStartPath))
        mProposedName = fs::path(mStartPath).filename();
    SetText(kName, mProposedName);
    ShowFolder(NearestFolder(mStartPath));
    DGenericDialog::Show();
}

void DFileChooser::HandleCommand(DCommandId command)
{
    switch (command) {
    case kPlaceChosen:
        return ShowFolder(GetText(kPlaces));
    case kGoUp:
        return ShowFolder(fs::path(mFolder).parent_path());
    case kEntrySelected:
        return EntrySelected();
    // A double click enters a folder in every kind of chooser, and accepts a file.
    case kEntryOpened:
        if (!EnterSelectedFolder())
            Accept();
        return;
    case kNameEdited:
        // Without this, a folder selected earlier would still be entered on accepting, in place of
        // the name just typed.
        return SetValue(kEntries, -1);
    case kNewFolder:
        return MakeFolder();
    case kAccept:
        // When a folder is being chosen, the selected one is the answer and must not be entered
        // instead.
        if (mKind == Kind::Folder || !EnterSelectedFolder())
            Accept();
        return;
    }
}

void DFileChooser::ShowFolder(const std::string& folder)
{
    // Must come first, since both lists are built from `mFolder`. The complaint is cleared before
    // `ListEntries`, which may set a new one.
    mFolder = Tidied(folder);
    if (mKind != Kind::Save)
        SetText(kName, "");
    SetText(kComplaint, "");
    ListPlaces();
    ListEntries();
}

void DFileChooser::ListPlaces()
{
    // From "/music/old" this lists "/music/old", "/music" and "/", then the usual folders that
    // exist and are not there yet. Tidying them first lets equal places compare as equal strings.
    std::vector<std::string> places{mFolder};
    for (fs::path above = mFolder; above.has_relative_path();)
        places.push_back(above = above.parent_path());
    for (const std::string& folder :
         {HomeFolder(), DPath::DocumentsFolder(), DPath::MusicFolder(), DPath::DesktopFolder()})
        if (const std::string place = Tidied(folder);
            IsFolder(place) && std::find(places.begin(), places.end(), place) == places.end())
            places.push_back(place);
    SetItems(kPlaces, places);
}

void DFileChooser::ListEntries()
{
    std::vector<std::string> entries;
    std::vector<std::string> files;
    std::error_code error;
    // The error code ends the loop if reading fails midway; entries found so far are still listed,
    // under the complaint.
    for (fs::directory_iterator entry(mFolder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename();
        if (StartsWith(name, "."))
            continue;
        // The trailing slash marks a row as a folder for `EntrySelected` and
        // `EnterSelectedFolder`. No file name can contain one, so the mark is unambiguous.
        if (IsFolder(entry->path()))
            entries.push_back(name + "/");
        else if (IsWanted(name))
            files.push_back(name);
    }
    if (error)
        SetText(kComplaint, "This folder cannot be read.");

    SortByName(entries);
    SortByName(files);
    entries.insert(entries.end(), files.begin(), files.end());
    SetItems(kEntries, entries);
}

// Looks for the text after the last dot in each pattern: "take.2.abc" is tested as "abc". A name
// without an extension is never wanted, and without patterns no file is, which leaves only folders
// in the list.
bool DFileChooser::IsWanted(const std::string& fileName) const
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot + 1 == fileName.size())
        return false;
    return std::any_of(mPatterns.begin(), mPatterns.end(),
                       [&](const std::string& pattern) { return StringFind(pattern, fileName.substr(dot + 1)) > 0; });
}

// An absolute name replaces `mFolder` altogether, and an empty one gives `mFolder` itself, which
// is how the current folder can be chosen. "~/new" starts from the home folder, but "~new" is an
// ordinary name.
std::string DFileChooser::TypedPath() const
{
    const std::string name = GetText(kName);
    if (name == "~" || StartsWith(name, "~/"))
        return Tidied(HomeFolder() + name.substr(1));
    return Tidied(fs::path(mFolder) / name);
}

void DFileChooser::EntrySelected()
{
    // Looking into folders leaves alone the name that something is to be saved under.
    const std::string entry = GetText(kEntries);
    if (!entry.empty() && (mKind != Kind::Save || !EndsWith(entry, "/")))
        SetText(kName, entry);
}

// Returns whether a folder was selected, so that callers go on to `Accept` only when this did
// nothing.
bool DFileChooser::EnterSelectedFolder()
{
    const std::string entry = GetText(kEntries);
    if (!EndsWith(entry, "/"))
        return false;
    ShowFolder(fs::path(mFolder) / entry);
    return true;
}

void DFileChooser::MakeFolder()
{
    DQuestionDialog question({.title = "New Folder",
                              .controls = {
                                  {.kind = EditField, .number = DQuestionDialog::kAnswer, .caption = "Name"},
                                  {.kind = Button, .text = "Cancel", .command = kButtonCancel},
                                  {.kind = DefaultButton, .text = "Create", .command = kButtonOK},
                              }});
    question.ShowBlocking(GetParent());
    if (question.Result() != DDialogResult::Yes)
        return;

    const fs::path folder = fs::path(mFolder) / question.Answer();
    // The answer is tested before anything is created, and success moves the chooser into the new
    // folder.
    if (IsPathComponent(question.Answer()) && DPath::CreateFolder(folder))
        ShowFolder(folder);
    else
        SetText(kComplaint, "A folder of that name cannot be made here.");
}

void DFileChooser::Accept()
{
    const std::string name = GetText(kName);
    const std::string path = TypedPath();
    if (mKind == Kind::Folder)
        return IsFolder(path) ? Finish(path) : SetText(kComplaint, "There is no folder " + Quoted(path) + ".");
    if (name.empty())
        return;

    // A song may well be saved under the plain name of a folder beside it.
    const bool isPlainSaveName = mKind == Kind::Save && IsPathComponent(name) && name != "~";
    // Typing "~" or the path of a folder moves there instead of finishing. What was typed was a
    // place, so the proposed name returns to the field.
    if (IsFolder(path) && !isPlainSaveName) {
        SetText(kName, mProposedName);
        ShowFolder(path);
    } else if (mKind == Kind::Save) {
        AcceptForSaving(path);
    } else if (!DPath::IsFile(path)) {
        // The name may have been typed, so the file can be missing or of a kind that the list
        // leaves out.
        SetText(kComplaint, "There is no file " + Quoted(path) + ".");
    } else if (!IsWanted(fs::path(path).filename())) {
        SetText(kComplaint, Quoted(path) + " is not the right kind of file.");
    } else {
        Finish(path);
    }
}

void DFileChooser::AcceptForSaving(std::string path)
{
    // With "*.abc" as the first pattern, "/music/take" becomes "/music/take.abc". A shorter
    // pattern would make the start of the substring wrap below zero. The ending is added first, so
    // that the tests below see the final path.
    if (!mPatterns.empty() && mPatterns.front().size() >= kExtensionLength) {
        const std::string ending = "." + mPatterns.front().substr(mPatterns.front().size() - kExtensionLength);
        if (!EndsWith(path, ending))
            path += ending;
    }

    // The question comes last, and only for a path that exists and passes the other tests. A
    // refusal leaves the chooser open.
    if (const std::string folder = fs::path(path).parent_path(); !IsFolder(folder))
        SetText(kComplaint, "There is no folder " + Quoted(folder) + ".");
    else if (IsFolder(path) && !MakesFolder())
        SetText(kComplaint, Quoted(path) + " is a folder.");
    else if (!DPath::Exists(path) || MayReplace(path))
        Finish(path);
}

// Without a kind of file, what is saved is a folder of files, as an export is; it may go into one of before.
bool DFileChooser::MakesFolder() const
{
    return mPatterns.empty() || mPatterns.front().empty();
}

bool DFileChooser::MayReplace(const std::string& path)
{
    // Cancel is the default, so that a Return pressed twice costs nobody a song.
    DQuestionDialog question(
        {.title = "Replace File?",
         .controls = {
             {.kind = Text, .text = Quoted(path) + " already exists. Do you want to replace it?", .lines = 2},
             {.kind = Button, .text = "Replace", .command = kButtonYes},
             {.kind = DefaultButton, .text = "Cancel", .command = kButtonCancel},
         }});
    question.ShowBlocking(GetParent());
    // The chooser itself may have been closed while the question waited; a yes then no longer
    // counts.
    return question.Result() == DDialogResult::Yes && IsOpen();
}

void DFileChooser::Finish(const std::string& path)
{
    // Stored before closing, so that whatever `Close` sets off already finds the path.
    mChosenPath = path;
    Close();
}

} // namespace marrowfen
