/*
 * Gives the plug-in host its editor windows, messages and folder chooser through an interface
 * whose parents are plain nodes. The constructor installs the object as the one the host uses, and
 * the destructor withdraws it. Each parent is narrowed to a window here, and one that is null or
 * no window becomes a null parent.
 */
#include "screens/dialogs/DPluginHostWindows.h"

#include "windowing/DApplication.h"
#include "windowing/DHostWindow.h"
#include "windowing/DWindow.h"
#include "windowing/MainLoop.h"
#include "windowing/dialogs/DFileDialog.h"
#include "windowing/dialogs/DMessageDialog.h"

namespace marrowfen {

namespace {

class EditorWindow final : public DPluginEditorWindow {
public:
    // Each handler is moved out of its own member of the events, so the second move does not touch
    // what the first one took.
    EditorWindow(const std::string& title, DWindow* parent, DPluginHostUI::EditorEvents events)
        : mWindow(title, parent, std::move(events.closeRequested)), mIdleTimer(std::move(events.idle))
    {
    }

    void* GetNativeHandle() const override { return mWindow.GetNativeHandle(); }
    void SetSize(int width, int height) override { mWindow.SetSize(width, height); }
    void Show() override { mWindow.Show(); }
    void Hide() override { mWindow.Hide(); }

private:
    DHostWindow mWindow;
    // Declared after the window and so destroyed before it: the idle handler is gone while the
    // window still exists.
    DTickTimer mIdleTimer;
};

} // namespace

DPluginHostWindows::DPluginHostWindows()
{
    Install(this);
}

DPluginHostWindows::~DPluginHostWindows()
{
    // Another object may have been installed since. If B was constructed after A, destroying A
    // must leave B in place.
    if (Installed() == this)
        Install(nullptr);
}

DNode* DPluginHostWindows::MainWindow()
{
    const DApplication* application = DApplication::Instance();
    return application ? application->GetMainWindow() : nullptr;
}

std::unique_ptr<DPluginEditorWindow> DPluginHostWindows::CreateEditorWindow(const std::string& title, DNode* parent,
                                                                            EditorEvents events)
{
    return std::make_unique<EditorWindow>(title, dynamic_cast<DWindow*>(parent), std::move(events));
}

void DPluginHostWindows::ShowMessage(DNode* parent, const std::string& title, const std::string& text)
{
    DMessageDialog(DMessageType::Error, title, text).ShowBlocking(dynamic_cast<DWindow*>(parent));
}

std::optional<std::string> DPluginHostWindows::ChooseFolder(DNode* parent, const std::string& title,
                                                            const std::string& startFolder)
{
    std::string folder;
    // No choice gives an empty optional, which a caller can tell from an empty path.
    if (!DFileDialog::ChooseFolder(title, startFolder, folder, dynamic_cast<DWindow*>(parent)))
        return std::nullopt;
    return folder;
}

} // namespace marrowfen
