/*
 * Puts up the file choosers and the save-changes question, and blocks until each is answered. The
 * public calls build a dialog on the caller's stack, show it with `ShowBlocking` and then read the
 * answer from the dialog object, which outlives its window. `PausingDialog` wraps both kinds, so
 * that the parent window is not busy while the dialog shows.
 */
#include "windowing/dialogs/DFileDialog.h"

#include "windowing/DApplication.h"
#include "windowing/DWindow.h"
#include "windowing/dialogs/DFileChooser.h"
#include "windowing/dialogs/DQuestionDialog.h"

namespace marrowfen {

namespace {

/// These dialogs are pauses in a longer operation, which keeps its window busy before and after them.
template <class Dialog>
class PausingDialog : public Dialog {
public:
    using Dialog::Dialog;

    void Show() override
    {
        SetParentBusy(false);
        Dialog::Show();
    }

    void Close() override
    {
        // The parent turns busy before the base closes, since closing lets go of the request that
        // keeps a job waiting: the job must not go on while its window is still marked as free.
        SetParentBusy(true);
        Dialog::Close();
    }

private:
    void SetParentBusy(bool busy)
    {
        // Only with `this->` is the member looked up in a base that depends on the template
        // parameter. Without a parent there is nothing to mark.
        if (DWindow* parent = this->GetParent())
            parent->SetBusy(busy);
    }
};

std::string Choose(DFileChooser::Kind kind, const std::string& title, const std::string& startPath,
                   const std::vector<std::string>& patterns, DWindow* parent)
{
    PausingDialog<DFileChooser> chooser(kind, title, startPath, patterns);
    chooser.ShowBlocking(parent);
    return chooser.ChosenPath();
}

DDialogLayout SaveChangesLayout(const std::string& title)
{
    using enum DControlKind;
    return {.title = title,
            .controls = {
                {.kind = Text, .text = "Do you want to save your changes?\nThey will be lost if you don't."},
                {.kind = SideButton, .text = "Don't Save", .command = kButtonNo},
                {.kind = Button, .text = "Cancel", .command = kButtonCancel},
                {.kind = DefaultButton, .text = "Save", .command = kButtonYes},
            }};
}

} // namespace

std::string DFileDialog::SaveFile(const std::string& title, const std::string& startPath,
                                  const std::vector<std::string>& patterns, const std::vector<std::string>&,
                                  DWindow* parent)
{
    return Choose(DFileChooser::Kind::Save, title, startPath, patterns, parent);
}

std::string DFileDialog::OpenFile(const std::string& title, const std::string& startPath,
                                  const std::vector<std::string>& patterns, const std::vector<std::string>&,
                                  DWindow* parent)
{
    return Choose(DFileChooser::Kind::Open, title, startPath, patterns, parent);
}

bool DFileDialog::ChooseFolder(const std::string& title, const std::string& startPath, std::string& outPath,
                               DWindow* parent)
{
    // `outPath` is overwritten in either case, so cancelling empties whatever the caller had in
    // it.
    outPath = Choose(DFileChooser::Kind::Folder, title, startPath, {}, parent);
    return !outPath.empty();
}

DDialogResult DFileDialog::AskSaveChanges(const std::string& title, const std::string&, DApplication& application)
{
    PausingDialog<DQuestionDialog> question(SaveChangesLayout(title));
    question.ShowBlocking(application.GetMainWindow());
    // The result starts out as Cancel, so a question that was refused during shutdown reads as
    // Cancel and not as leave to drop the changes.
    return question.Result();
}

std::string ShowSaveDialog(const std::string& title, const std::string& startPath, const std::string& pattern,
                           const std::string& description, DWindow* parent)
{
    // The pattern becomes a list of one, so "*.rx2;*.rex" stays a single entry.
    return DFileDialog::SaveFile(title, startPath, {pattern}, {description}, parent);
}

std::string ShowOpenDialog(const std::string& title, const std::string& startPath, const std::string& pattern,
                           const std::string& description, DWindow* parent)
{
    return DFileDialog::OpenFile(title, startPath, {pattern}, {description}, parent);
}

} // namespace marrowfen
