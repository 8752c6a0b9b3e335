#pragma once

#include "controls/DPanelResource.h"
#include "windowing/graphics/DBitmap.h"
#include "windowing/views/DView.h"

namespace marrowfen {

class DControlCreator;
class DLabel;
class DPanelControl;

/// A view that shows a panel resource's backdrop, and on it the controls that its builder asks for. It places each
/// control where its description says, and binds it to a node whenever the panel's own target is set.
///
/// A control's path is looked up from the panel if it begins with "<this>", "." or "~", else from the panel's target.
class DPanelView : public DView {
public:
    DPanelView(const std::string& name, DPanelResourcePtr resource);
    ~DPanelView() override;

    const DPanelResourcePtr& Resource() const { return mResource; }

    /// In the order of adding. They become child views when the panel is attached.
    const std::vector<DPanelControl*>& Controls() const { return mControls; }

    /// The first control of that name, attached or not; null if there is none.
    DPanelControl* FindControl(const std::string& name) const;

    /// The node from which `rest` leads to the control's node, or null if the path is for the panel's target.
    virtual DNode* ResolveTargetPath(const std::string& path, std::string& rest);

    /// In pixels of the backdrop; all zero for an unknown name.
    virtual DRect ControlBounds(const std::string& name);

    /// Shows another of the resource's backdrops, counted from 1, and takes its size.
    virtual void SetBackdropIndex(int index);
    virtual int BackdropIndex() const { return mBackdropIndex; }

    /// The style of the labels, text lists and spinners that are added afterwards. Alignment 0 is left and 1 is
    /// centred; a size of -1 is the height of the label's text box.
    virtual void SetLabelFont(int alignment, bool upperCase, const std::string& font, float size, DColor color);

    void AddCommandButton(const std::string& name, const std::string& path, const std::string& command,
                          bool actsOnPress);
    void AddButton(const std::string& name, const std::string& path, const std::string& on, const std::string& off,
                   bool actsOnPress);
    void AddButtonWithString(const std::string& name, const std::string& path, const std::string& on,
                             const std::string& off, const std::string& special, bool actsOnPress);
    void AddIconButton(const std::string& name, const std::string& path, bool placement);
    void AddIndicator(const std::string& name, const std::string& path, const std::string& on, const std::string& off);
    void AddKnob(const std::string& name, const std::string& path);
    void AddSwitchKnob(const std::string& name, const std::string& path);
    void AddLabel(const std::string& name, const std::string& path, bool editable, int maxLength);
    void AddLabelWithText(const std::string& name, const std::string& path, bool editable, int editOptions,
                          const std::string& nextView, int maxLength);
    void AddMeter(const std::string& name, const std::string& path);
    void AddMeterWithLevels(const std::string& name, const std::string& path, const std::vector<float>& levels,
                            float rise, float fall);
    void AddTextListControl(const std::string& name, const std::string& path);
    void AddTextControl(const std::string& name, const std::string& path, char separator, bool tracksValue);
    void AddScrollKnob(const std::string& name, const std::string& path);
    void AddSpinner(const std::string& name, const std::string& path, float step, float divisor);
    void AddCustomControl(const std::string& name, const std::string& path, const DControlCreator& creator);

    /// For a control that the builder made itself and gave its target path.
    void AddControl(std::unique_ptr<DPanelControl> control);

    /// Gives a label that the builder made itself the panel's label style.
    void ApplyLabelStyle(DLabel& label) const;

    /// Loads the first backdrop, whatever the index, and keeps the size.
    virtual void LoadBackdrop();

    /// The kind and the path are for subclasses.
    virtual int ControlIndex(const std::string& kind, const std::string& name, const std::string& path);

    /// The first description with that name, or kNoControl.
    int IndexOfControl(const std::string& name) const;

    void Handle(const DMessagePtr& message) override;
    void TargetRemoved(DNode* node) override;
    void AttachedToWindow() override;
    void Draw(const DRect& update) override;
    void TargetChanged() override;

protected:
    void ChildRemoved(DNode* child) override;

private:
    struct LabelStyle {
        int alignment = 1;
        bool upperCase = true;
        std::string font = "Comsat NavyUnit";
        float size = -1.0f;
        DColor color{0, 0, 0, 255};
    };

    template <class Control, class... Extra>
    std::unique_ptr<Control> MakeControl(const char* kind, const std::string& name, const std::string& path,
                                         Extra&&... extra);

    DNode* FindControlTarget(const std::string& path);
    void ShowBackdrop();
    void PlaceControl(DPanelControl& control);
    bool MoveEditing(const DMessage& message);

    LabelStyle mLabelStyle;
    std::vector<DPanelControl*> mControls;
    std::vector<std::unique_ptr<DPanelControl>> mControlsToAdopt;
    DBitmap mBackdrop;
    DPanelResourcePtr mResource;
    int mBackdropIndex = 1;
};

} // namespace marrowfen
