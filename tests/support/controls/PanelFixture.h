#pragma once

#include "controls/DPanelControl.h"
#include "controls/DPanelView.h"
#include "support/controls/PanelZip.h"
#include "support/windowing/ViewFixture.h"

#include <utility>

namespace marrowfen::test {

/// A node that works as ever, and also notes what it is sent, apart from the notices of its own children.
template <class Node>
class Watched : public Node {
public:
    using Node::Node;

    void Handle(const DMessagePtr& message) override
    {
        if (message->What() != kMsgValueChanged)
            mCodes.push_back(message->What());
        Node::Handle(message);
    }

    /// The codes since the last call.
    std::vector<int32_t> TakeCodes() { return std::exchange(mCodes, {}); }

private:
    std::vector<int32_t> mCodes;
};

/// A panel built from a zip and shown in a window:
///
///     auto& gain = AddNode<DControlFloatNode>("gain", 0.0f, 1.0f, 0.5f, "");
///     MakePanel({{"Gain", {10, 10, 40, 40}, 128}}).AddKnob("Gain", "gain");
///     ShowPanel();
///     Press(Centre("Gain"));
class PanelFixture : public ViewFixture {
protected:
    /// A child of the panel's target, ".app.model".
    template <class Node, class... Arguments>
    Watched<Node>& AddNode(Arguments&&... arguments)
    {
        return *mModel.MakeChild<Watched<Node>>(std::forward<Arguments>(arguments)...);
    }

    /// Its controls are added next.
    DPanelView& MakePanel(const std::vector<ControlArt>& controls);

    /// Puts the panel in the window's top left corner and binds it to the model, or to another target.
    void ShowPanel() { ShowPanel(mModel); }
    void ShowPanel(DNode& target);

    /// Throws if there is no such control.
    template <class T = DPanelControl>
    T& Control(const std::string& name) const
    {
        return dynamic_cast<T&>(ExistingControl(name));
    }
    DPoint Centre(const std::string& name) const { return Control(name).WindowFrame().Center(); }

    DNode& mModel = *mApp.MakeChild<DNode>("model");
    DPanelView* mPanel = nullptr;

private:
    DPanelControl& ExistingControl(const std::string& name) const;

    std::unique_ptr<DPanelView> mPanelToShow;
};

} // namespace marrowfen::test
