// The help panel has one backdrop for each page. The topic buttons lie on the first, the index.

#include "screens/riff/DRiffScreen.h"

#include "controls/DPanelView.h"
#include "network/ServiceAddresses.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "screens/riff/DRiffView.h"
#include "windowing/WebPages.h"

#include <cstdlib>

namespace marrowfen {

namespace {

constexpr int kIndexPage = 1;
constexpr int kTourPage = 2; // Starts the guided tour instead of showing a page.
constexpr int kAboutPage = 10;
constexpr int kLastPageWithVersion = 11;
constexpr char kVersionLabel[] = "version";

// Hiding counts, and a hidden panel has hidden each of its children once more.
void SetShown(DView& child, bool shown)
{
    // Under a shown panel a shown child counts 1 and a hidden one 0; under a hidden panel the same
    // two count 0 and -1.
    const bool isShown = child.ShowCount() >= (child.ParentView()->ShowCount() > 0 ? 1 : 0);
    if (shown && !isShown)
        child.Show();
    else if (!shown && isShown)
        child.Hide();
}

// For a command that ends in " 4", atoi skips the blank and gives 4. No blank or no number gives
// 0, which ShowHelpPage takes as no change of backdrop.
int PageOf(const std::string& command)
{
    const size_t blank = command.find(' ');
    return blank == std::string::npos ? 0 : std::atoi(command.c_str() + blank);
}

} // namespace

void DRiffScreen::BuildHelpPanel()
{
    mHelpPanel = AddView(DPivanePanelFactory::Instance()->CreateHelpPanel());
    mHelpPanel->SetTarget(this);
    ShowHelpIndex();
    mHelpPanel->Hide();
}

void DRiffScreen::FollowAboutSwitch(const DMessage& notice)
{
    const DNode* about = mAboutNode.Get();
    // Switching on is acted upon; switching off leaves the tab as it is.
    if (!about || notice.StringOr(about->Path()) != kAboutOn)
        return;
    mSelection.SetValue(kHelpTab);
    SendMessage(this, MakeCommand(std::string(kCmdHelpSelect) + ' ' + std::to_string(kAboutPage)));
}

// A page command carries its number after the name, so it is matched by its beginning. What does
// not concern the help goes on to the current layers view.
void DRiffScreen::HandleCommand(const std::string& command, const DMessagePtr& message)
{
    if (command == kCmdHelpMore)
        OpenHelpInBrowser();
    else if (command == kCmdHelpIndex)
        ShowHelpIndex();
    else if (command.starts_with(kCmdHelpSelect))
        ShowHelpPage(PageOf(command));
    else
        SendMessage(mCurrentLayersView, message);
}

void DRiffScreen::OpenHelpInBrowser() const
{
    const int page = mHelpPanel->BackdropIndex();
    // A page without a web address falls back on a help file: page 4 gives "topic4".
    const std::string webPage = HelpTopicUrl(page);
    OpenURLInBrowser(webPage.empty() ? HelpFileURL("topic" + std::to_string(page)) : webPage);
}

void DRiffScreen::ShowHelpIndex()
{
    mHelpPanel->SetBackdropIndex(kIndexPage);
    for (const auto& child : mHelpPanel->ChildViews())
        SetShown(*child, child->Name() != kVersionLabel);
    mHelpPanel->Invalidate();
}

// Turns to a topic page, where "more" and "index" take the place of the topic buttons. The version
// label joins them on pages 10 and 11.
void DRiffScreen::ShowHelpPage(int page)
{
    if (page == kTourPage) {
        SendMessageTo(kPathApp, MakeCommand(kCmdWalkThrough));
        ShowHelpIndex();
        return;
    }

    if (page > 0)
        mHelpPanel->SetBackdropIndex(page);
    const bool showsVersion = page >= kAboutPage && page <= kLastPageWithVersion;
    for (const auto& child : mHelpPanel->ChildViews()) {
        const std::string& name = child->Name();
        SetShown(*child, name == "more" || name == "index" || (name == kVersionLabel && showsVersion));
    }
    mHelpPanel->Invalidate();
}

} // namespace marrowfen
