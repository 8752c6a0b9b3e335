#pragma once

#include "windowing/views/DView.h"

namespace marrowfen {

class DAliasNode;

/// The Jamlace page: signs the user in and out, or says that no service is set.
class DLinkView : public DView {
public:
    DLinkView(const std::string& name, const DRect& frame);

    /// The page has no list, so there is nothing to scroll.
    void SetScrollAlias(DAliasNode* alias);
    DView* CurrentListView() const { return nullptr; }

    void Shown() override;
    void TargetValueChanged(const DMessagePtr& notice) override;
    void Draw(const DRect& update) override;
    void MouseUp(DPoint point, int buttons) override;

private:
    struct Content {
        std::string headline;
        std::string explanation;
        /// Empty without a button.
        std::string action;
    };

    static Content CurrentContent();
    DRect Row(float top, float height) const;
    DRect ButtonRect() const;
    void DrawText(const std::string& text, const DRect& box, float size, DColor color);
    void DrawButton(const std::string& title);
    void SignIn();

    Content mContent;
};

} // namespace marrowfen
