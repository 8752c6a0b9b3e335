#pragma once

#include "foundation/DMessage.h"

#include <functional>
#include <memory>
#include <string>

namespace marrowfen {

class DApplication;
class DRiffBay;
class DSongSession;
class DUserPaths;
struct DAudioGraph;

/// Riffs on their way into the open song from an exported riff file or from another song. Each gets a name and a
/// folder of its own, and a shared song's are handed to the bridge, which uploads their takes. Jobs.
class DRiffImport {
public:
    enum class Outcome { Done, Uploading, NoName };

    /// What the import asks of the application.
    struct Calls {
        /// Whether the main window ignores the user.
        std::function<void(bool busy)> setBusy;
        /// Message boxes over the main window, which wait for the answer.
        std::function<void(const std::string& title, const std::string& text)> showNotice;
        std::function<bool(const std::string& title, const std::string& text)> askYesOrNo;
        /// Returns once the engine has handled everything that was sent to it so far.
        std::function<void()> waitForEngine;
        /// Makes the name that of no riff, and makes its folder. False when there is no such name.
        std::function<bool(std::string& name, bool replaceFolder)> uniqueRiffName;
        std::function<std::shared_ptr<DRiffBay>(const std::string& name, const std::string& folder, bool songLayers)>
            makeRiff;
        std::function<void(const DMessagePtr& settings, const std::string& riffPath)> validateRiffSettings;
        /// A mix-down that becomes a riff is imported on the program's own account.
        std::function<bool()> isImportingMix;
    };

    DRiffImport(DApplication& app, const DAudioGraph& graph, DSongSession& session, const DUserPaths& userPaths,
                Calls calls);

    /// Empty when the user cancels. During a Jamlace session only riff files are offered.
    std::string ChooseFile();
    /// Throws what the archive throws, worded for the user.
    Outcome Import(const std::string& path);

private:
    bool MayReplaceSongLayers(const std::string& path);
    void Add(const std::shared_ptr<DRiffBay>& riff, const DMessagePtr& settings);

    DApplication& mApp;
    const DAudioGraph& mGraph;
    DSongSession& mSession;
    const DUserPaths& mUserPaths;
    const Calls mCalls;
};

} // namespace marrowfen
