#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace marrowfen {

class DNode;

/// An empty window, hidden at first, in which a plug-in draws its editor.
class DPluginEditorWindow {
public:
    virtual ~DPluginEditorWindow() = default;

    /// The X11 window id.
    virtual void* GetNativeHandle() const = 0;
    /// In device pixels.
    virtual void SetSize(int width, int height) = 0;
    /// Also brings the window to the front.
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

/// What the plug-in host needs of the window system. Without one it hosts plug-ins, but shows nothing.
/// Everything here is called on the main thread; a parent window may be null.
class DPluginHostUI {
public:
    struct EditorEvents {
        /// For the close box. It does not destroy the window.
        std::function<void()> closeRequested;
        /// For a timer of about 30 Hz that lives as long as the window: editors draw and take input only in this call.
        std::function<void()> idle;
    };

    virtual ~DPluginHostUI() = default;

    /// The object is borrowed, and has to outlive the editor windows that it made; null removes it.
    static void Install(DPluginHostUI* ui);
    static DPluginHostUI* Installed();

    /// Null while there is none. Any thread.
    virtual DNode* MainWindow() = 0;
    /// Throws a DException when there can be no window.
    virtual std::unique_ptr<DPluginEditorWindow> CreateEditorWindow(const std::string& title, DNode* parent,
                                                                    EditorEvents events) = 0;
    /// These two return once the user has answered. A cancelled choice gives nothing.
    virtual void ShowMessage(DNode* parent, const std::string& title, const std::string& text) = 0;
    virtual std::optional<std::string> ChooseFolder(DNode* parent, const std::string& title,
                                                    const std::string& startFolder) = 0;
};

} // namespace marrowfen
