/*
 * Decides whether an address may go to the desktop, and hands it to xdg-open in a child process.
 * `OpenURLInBrowser` applies the `IsOpenableURL` test itself, so its callers need not. A failure
 * shows either at once, when the child does not start, or later, when it exits badly; both end in
 * `ReportPageNotOpened`, the second from a detached thread.
 */
#include "windowing/WebPages.h"

#include "foundation/DException.h"
#include "foundation/DebugLog.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace marrowfen {

namespace {

constexpr std::string_view kFileScheme = "file://";
constexpr char kHelpFile[] = "help/index.html";

bool IsWebAddress(const std::string& address)
{
    const std::string lowered = ToLower(address);
    for (const std::string_view scheme : {"http://", "https://"})
        if (StartsWith(lowered, scheme) && lowered.size() > scheme.size())
            return true;
    return false;
}

bool IsHelpFile(const std::string& address)
{
    if (!StartsWith(address, kFileScheme))
        return false;
    // The anchor begins at the last "#", unless that is in the name of a folder.
    std::string path = address.substr(kFileScheme.size());
    // In "/opt/a#b/help/index.html" the last match is a slash and nothing is cut; in
    // "/opt/help/index.html#keys" it is the "#".
    if (const size_t last = path.find_last_of("#/"); last != std::string::npos && path[last] == '#')
        path.erase(last);
    for (const std::string& folder : {DPath::ApplicationFolder(), DPath::ResourcesFolder()}) {
        // Compares the files themselves, not the spelling of their paths, so a symbolic link to
        // the help file matches. A missing file sets the error code and counts as no match.
        std::error_code missing;
        if (std::filesystem::equivalent(path, folder + kHelpFile, missing))
            return true;
    }
    return false;
}

// The musician can still open the page by hand, given its address.
void ReportPageNotOpened(const std::string& address)
{
    DException::Report(DException("No web browser opened this page. Its address is:\n" + address));
}

// Blocks until the child ends, and reaps it. Death by a signal counts as failure, like a non-zero
// status.
bool OpenedCleanly(pid_t child)
{
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool IsOpenableURL(const std::string& address)
{
    // As signed characters, the bytes of UTF-8 text from 0x80 up would compare as less than a
    // space.
    const bool hasControlCharacter =
        std::any_of(address.begin(), address.end(), [](unsigned char byte) { return byte < ' ' || byte == 0x7F; });
    return !hasControlCharacter && (IsWebAddress(address) || IsHelpFile(address));
}

std::string HelpFileURL(const std::string& anchor)
{
    return std::string(kFileScheme) + DPath::ResourcesFolder() + kHelpFile + (anchor.empty() ? "" : "#" + anchor);
}

void OpenURLInBrowser(const std::string& address)
{
    if (!IsOpenableURL(address))
        return;

    std::string program = "xdg-open";
    // The argument array needs writable characters, hence the copies. No shell is involved, so the
    // address stays one argument.
    std::string argument = address;
    char* const arguments[] = {program.data(), argument.data(), nullptr};

    // The browser may outlive us, and must not hold on to our devices, sockets and locks.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t child = 0;
    const int error = posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);

    if (error != 0) {
        DebugLog("xdg-open could not be started: error %d\n", error);
        return ReportPageNotOpened(address);
    }
    // xdg-open fails where no browser takes the page, which may be long after this returns.
    std::thread([child, address] {
        if (!OpenedCleanly(child))
            ReportPageNotOpened(address);
    }).detach();
}

void AskToLaunchBrowser(const std::string& question, const std::string& address, DWindow* parent)
{
    DMessageDialog dialog(DMessageType::YesNo, "Launch Browser", question);
    dialog.ShowBlocking(parent);
    if (dialog.Result() == DDialogResult::Yes)
        OpenURLInBrowser(address);
}

} // namespace marrowfen
