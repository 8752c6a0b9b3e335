#pragma once

#include "windowing/DWindow.h"

namespace marrowfen {

class DPivaneMainView;

/// The application's one window. Opening it builds the main view, so the panel factory and the nodes that the panels
/// show must exist by then. It opens busy, and leaves it to its parent node whether a close request is granted.
class DPivaneWindow : public DWindow {
public:
    DPivaneWindow();

    /// Null until the window has been opened.
    DPivaneMainView* MainView() const { return mMainView; }
    /// The switch that opens the input's effect editor; null while there is no main view.
    DNode* EffectEditNode() const;

    /// Centred, and nearer to the top than to the bottom. All in screen pixels.
    static DPoint PlaceOnScreen(const DRect& screen, float width, float height);

    void Handle(const DMessagePtr& message) override;

protected:
    void Created() override;
    bool CloseRequested() override;
    void MoveDragImage(DPoint point, DPoint grabOffset, DRect& dragRect) override;

private:
    void BuildMainView();

    DPivaneMainView* mMainView = nullptr;
};

} // namespace marrowfen
