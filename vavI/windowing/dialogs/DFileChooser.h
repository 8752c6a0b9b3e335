#pragma once

#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

/// The window behind `DFileDialog`: a folder's contents, and a field that takes a name or a whole path.
class DFileChooser : public DGenericDialog {
public:
    enum class Kind { Save, Open, Folder };

    static constexpr int kPlaces = 1;
    static constexpr int kEntries = 2;
    static constexpr int kName = 3;
    static constexpr int kComplaint = 4;
    /// Not one of the closing commands, since the name may turn out to be a folder or a mistake.
    static constexpr DCommandId kAccept = CommandId("acpt");

    DFileChooser(Kind kind, const std::string& title, std::string startPath, std::vector<std::string> patterns);

    /// Empty when cancelled.
    const std::string& ChosenPath() const { return mChosenPath; }

    void Show() override;
    void HandleCommand(DCommandId command) override;

private:
    void ShowFolder(const std::string& folder);
    void ListPlaces();
    void ListEntries();
    bool IsWanted(const std::string& fileName) const;
    std::string TypedPath() const;

    void EntrySelected();
    bool EnterSelectedFolder();
    void MakeFolder();
    void Accept();
    void AcceptForSaving(std::string path);
    bool MakesFolder() const;
    bool MayReplace(const std::string& path);
    void Finish(const std::string& path);

    const Kind mKind;
    const std::string mStartPath;
    const std::vector<std::string> mPatterns;
    std::string mProposedName;
    std::string mFolder;
    std::string mChosenPath;
};

} // namespace marrowfen
