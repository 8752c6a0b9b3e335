#pragma once

#include "foundation/DMessage.h"

#include <functional>
#include <optional>
#include <string>

namespace marrowfen {

class DAppSteps;
class DApplication;
class DSongSession;
struct DDeviceSong;

/// Importing a song from a mobile recorder as the song layers: the choice of the song, and the download of its tracks
/// into a folder of their own. The song is not touched until everything has arrived. For a job.
class DMobileImport {
public:
    /// Puts the layers in the folder in place of the song layers, with the riff's saved values. False when they cannot
    /// go there.
    using ReplaceSongLayers = std::function<bool(const std::string& stagedFolder, const DMessagePtr& values)>;

    /// The import stages its files in the session's temporary folder.
    DMobileImport(DApplication& app, DAppSteps& steps, const DSongSession& session, ReplaceSongLayers replace);

    /// However it ends, the status line is clear and the window is not busy.
    void Import(const std::string& deviceAddress);

private:
    std::optional<std::string> ChooseDeviceSong(const std::string& deviceAddress);
    void ImportDeviceSong(const std::string& songAddress);
    void DownloadTracks(const std::string& songAddress, const DDeviceSong& song, const std::string& folder);
    bool ReplaceSongLayersWith(const std::string& stagedFolder);

    DApplication& mApp;
    DAppSteps& mSteps;
    const DSongSession& mSession;
    const ReplaceSongLayers mReplaceSongLayers;
};

} // namespace marrowfen
