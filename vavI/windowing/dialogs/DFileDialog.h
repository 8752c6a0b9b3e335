#pragma once

#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

class DApplication;

/// Asks for files and folders. Each call blocks until it is answered, on any thread; only the main thread may pass
/// a null parent. The parent is not busy while the dialog shows, and is busy afterwards until the caller ends that.
/// A pattern reads "*.fgs" or "*.rx2;*.rex". A cancelled dialog gives an empty path.
class DFileDialog {
public:
    /// `startPath` is a folder, or a path whose last part is the name to propose. The first pattern's extension is
    /// added where it is missing, before the user is asked about replacing a file.
    static std::string SaveFile(const std::string& title, const std::string& startPath,
                                const std::vector<std::string>& patterns, const std::vector<std::string>& descriptions,
                                DWindow* parent);
    static std::string OpenFile(const std::string& title, const std::string& startPath,
                                const std::vector<std::string>& patterns, const std::vector<std::string>& descriptions,
                                DWindow* parent);
    static bool ChooseFolder(const std::string& title, const std::string& startPath, std::string& outPath,
                             DWindow* parent);
    /// Over the application's main window. Yes means save, No means don't.
    static DDialogResult AskSaveChanges(const std::string& title, const std::string& text, DApplication& application);
};

std::string ShowSaveDialog(const std::string& title, const std::string& startPath, const std::string& pattern,
                           const std::string& description, DWindow* parent);
std::string ShowOpenDialog(const std::string& title, const std::string& startPath, const std::string& pattern,
                           const std::string& description, DWindow* parent);

} // namespace marrowfen
