/*
 * Builds a panel from a freshly written zip and hands it to the test window, in that order:
 * MakePanel, then ShowPanel.
 */
#include "support/controls/PanelFixture.h"

#include "controls/DPanelZipResource.h"

namespace marrowfen::test {

DPanelView& PanelFixture::MakePanel(const std::vector<ControlArt>& controls)
{
    mPanelToShow = std::make_unique<DPanelView>("panel", DPanelZipResource::Load(WritePanelZip(controls)));
    mPanel = mPanelToShow.get();
    return *mPanel;
}

void PanelFixture::ShowPanel(DNode& target)
{
    // The window takes over the panel, while mPanel goes on pointing to it for later lookups.
    mWindow->AddView(std::move(mPanelToShow))->SetTarget(&target);
    Settle();
}

DPanelControl& PanelFixture::ExistingControl(const std::string& name) const
{
    DPanelControl* control = mPanel->FindControl(name);
    if (!control)
        throw DException("The panel has no control named " + name);
    return *control;
}

} // namespace marrowfen::test
