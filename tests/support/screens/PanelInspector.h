#pragma once

#include <set>
#include <string>

namespace marrowfen {
class DPanelControl;
class DPanelView;
class DView;
} // namespace marrowfen

namespace marrowfen::test {

/// Fails the test for each control on screen that is not in its panel's archive, or finds no node.
class PanelInspector {
public:
    explicit PanelInspector(const DView& mainView) : mMainView(mainView) {}

    /// Of the panels that are visible now.
    void Inspect() { Inspect(mMainView); }
    /// Fails the test unless every kind of panel has been visible at some inspection.
    void ExpectAllPanelsSeen() const;

private:
    void Inspect(const DView& view);
    void InspectControls(const DPanelView& panel);
    bool NeedsNoNode(const DPanelControl& control) const;

    const DView& mMainView;
    std::set<std::string> mSeen;
};

} // namespace marrowfen::test
