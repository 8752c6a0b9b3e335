#pragma once

#include "foundation/Geometry.h"
#include "windowing/dialogs/DDialogLayout.h"

#include <functional>
#include <memory>

namespace marrowfen {

class DWindow;

/// The window system's side of one row of a dialog's table. A control ignores what its kind does not have.
class DPlatformControl {
public:
    virtual ~DPlatformControl() = default;

    virtual void SetText(const std::string& /*text*/) {}
    virtual std::string GetText() const { return {}; }
    virtual void SetValue(int /*value*/) {}
    virtual int GetValue() const { return 0; }
    virtual void SetItems(const std::vector<std::string>& /*items*/) {}
    virtual std::vector<std::string> GetItems() const { return {}; }

    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void Hide() = 0;
    virtual void Focus() = 0;
    /// Empty while hidden.
    virtual DRect GetScreenBounds() const = 0;
};

/// The window system's side of a `DGenericDialog`.
class DPlatformDialog {
public:
    using CommandHandler = std::function<void(DCommandId)>;

    /// The handler is called from the main loop, and may destroy the dialog. Throws without a display.
    static std::unique_ptr<DPlatformDialog> Create(const DDialogLayout& layout, CommandHandler handler);
    virtual ~DPlatformDialog() = default;

    /// From now on the application's other windows take no input.
    virtual void Show(const DWindow* parent) = 0;
    /// Lays a shown dialog out again, after a change that may need more room.
    virtual void Refit() = 0;
    virtual DRect GetScreenBounds() const = 0;

    /// Null when there is none.
    virtual DPlatformControl* FindControl(int number) const = 0;
    virtual DPlatformControl* FindButton(DCommandId command) const = 0;
};

} // namespace marrowfen
