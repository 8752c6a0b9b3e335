#pragma once

#include "foundation/parameters/DControlStringNode.h"

namespace marrowfen {

/// The value of a preset manager while no preset is picked.
inline constexpr char kNoPresetSelected[] = "Select...";

/// A choice among the preset files of the user's folder and the factory's.
/// Its owner observes it, loads the picked preset and sets it back to kNoPresetSelected.
class DPresetManager : public DControlStringNode {
public:
    /// `extension` has no dot. Both folders end with a separator; the factory's may lie inside an archive.
    DPresetManager(std::string_view name, std::string extension, std::string userFolder, std::string factoryFolder);

    /// Lists both folders afresh.
    void GetChoices(std::vector<std::string>& choices) override;

    /// Without `force`, reuses the last listing of any manager with the same factory folder.
    void RefreshChoices(bool force);

    /// A preset in a subfolder keeps the subfolder in its name: "Amp/Crunch".
    void AppendPresetNames(const std::string& folder, std::vector<std::string>& names) const;

    /// A factory preset wins over the user's of the same name. An empty message when there is no such preset.
    DMessagePtr LoadSelectedPreset() const;

private:
    const std::string mExtension;
    const std::string mUserFolder;
    const std::string mFactoryFolder;
};

} // namespace marrowfen
