/*
 * Chooses the window width whose artwork is used. A stored preference wins as long as its folder
 * exists. Otherwise the widths are read from the folders' names, sorted and tried in turn against
 * the main screen. When none fits, the user is told and the smallest is used; when there is no
 * width at all, an exception ends the choice.
 */
#include "app/GraphicsFolder.h"

#include "app/DLaunchError.h"
#include "app/Settings.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "foundation/files/PathNames.h"
#include "windowing/MainLoop.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <algorithm>
#include <functional>

namespace marrowfen {

namespace {

constexpr char kPrefWindowWidth[] = "WindowWidth";
/// What the desktop's bars take of the screen's height.
constexpr float kReservedHeight = 40;
// A window 1280 wide needs a height of 896 and 40 more for the bars, so it does not fit a screen
// 900 high; one 1024 wide needs about 757 and does.
constexpr double kHeightPerWidth = 0.7;

std::string FolderFor(int width)
{
    return DPath::ResourcesFolder() + LongToString(width) + "/";
}

} // namespace

std::vector<int> ListGraphicsWidths(const std::string& resourcesFolder)
{
    std::vector<std::string> entries;
    DPath::Glob(resourcesFolder + "*", entries);

    std::vector<int> widths;
    // A name that is not a number counts as 0 and is skipped, and so is a plain file.
    for (const std::string& entry : entries)
        if (const auto width = static_cast<int>(ParseInt64(GetFolderName(entry)).value_or(0));
            width > 0 && IsDirectory(entry))
            widths.push_back(width);
    std::sort(widths.begin(), widths.end(), std::greater());
    return widths;
}

// Stops at the first match, so the list must run from the largest down to give the largest width
// that fits.
int FirstWidthThatFits(const std::vector<int>& widths, float screenWidth, float screenHeight)
{
    for (const int width : widths)
        if (screenWidth >= static_cast<float>(width) && screenHeight - kReservedHeight >= kHeightPerWidth * width)
            return width;
    return 0;
}

std::string ChooseGraphicsFolder()
{
    const int preferred = UserSettings()->Int32Or(kPrefWindowWidth, 0);
    // The preference is not measured against the screen.
    if (preferred != 0 && DPath::Exists(FolderFor(preferred)))
        return FolderFor(preferred);
    // 0 stands for no preference. The width found below is not stored, so it is worked out anew
    // the next time.
    StoreSetting(kPrefWindowWidth, 0);

    const std::vector<int> widths = ListGraphicsWidths(DPath::ResourcesFolder());
    if (widths.empty())
        throw DLaunchError("Missing Graphics Resources",
                           "Fretgrove was unable to find it's graphics resources.\n"
                           "Please uninstall and re-install Fretgrove to repair the situation.\n");

    const DRect screen = GetMainScreenBounds();
    if (const int width = FirstWidthThatFits(widths, screen.width, screen.height))
        return FolderFor(width);

    DMessageDialog(DMessageType::Error, "Screen Resolution Incompatible",
                   "Fretgrove was unable to locate graphics that fit your screen resolution.\n"
                   "The minimum recommended screen width is 1024.\n"
                   "Additional resolutions may be available as a separate download.")
        .ShowBlocking(nullptr);
    // The list is not empty here and runs downwards, so its last width is the smallest.
    return FolderFor(widths.back());
}

} // namespace marrowfen
