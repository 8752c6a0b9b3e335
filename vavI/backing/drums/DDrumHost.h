#pragma once

#include <memory>
#include <string>

namespace marrowfen {

/// What the drums need to know of the application, the collaboration session and the web service. The application
/// installs its own at start-up; until then this one answers, for a studio that is offline and idle.
///
/// It is asked on the engine's thread and on the loaders', so its answers must be safe there.
class DDrumHost {
public:
    virtual ~DDrumHost() = default;

    /// The riff bridge is connected and the musician has drum streaming switched on.
    virtual bool CanStreamDrums() const { return false; }
    /// These two are false while the riff bridge is not connected.
    virtual bool IsLoadingSharedSong() const { return false; }
    virtual bool IsUploadingImportedLayers() const { return false; }
    virtual bool IsLoadingSong() const { return false; }

    virtual std::string WebServerAddress() const { return {}; }
    virtual std::string DrumSearchAddress() const { return {}; }

    /// Null brings the default back.
    static void Install(std::shared_ptr<const DDrumHost> host);
    /// Never null.
    static std::shared_ptr<const DDrumHost> Installed();
};

} // namespace marrowfen
