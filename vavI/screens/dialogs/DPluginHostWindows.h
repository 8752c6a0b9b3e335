#pragma once

#include "effects/vst/DPluginHostUI.h"

namespace marrowfen {

/// Gives the plug-in host its editor windows and dialogs, from its construction to its destruction. The application
/// keeps one, and unloads its plug-in before it lets go of it.
class DPluginHostWindows final : public DPluginHostUI {
public:
    DPluginHostWindows();
    DPluginHostWindows(const DPluginHostWindows&) = delete;
    DPluginHostWindows& operator=(const DPluginHostWindows&) = delete;
    ~DPluginHostWindows() override;

    DNode* MainWindow() override;
    std::unique_ptr<DPluginEditorWindow> CreateEditorWindow(const std::string& title, DNode* parent,
                                                            EditorEvents events) override;
    void ShowMessage(DNode* parent, const std::string& title, const std::string& text) override;
    std::optional<std::string> ChooseFolder(DNode* parent, const std::string& title,
                                            const std::string& startFolder) override;
};

} // namespace marrowfen
