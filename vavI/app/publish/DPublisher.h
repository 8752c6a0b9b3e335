#pragma once

#include "app/publish/SongMetadata.h"
#include "network/DNetworkLooper.h"

namespace marrowfen {

class DWorkFolder;

/// The connection to the Songbeam server, for one publication. It owns the two temporary files that are sent: the
/// song's archive, and the mix, which goes up while it is being rendered.
///
/// The operations are listed in the order of their use. One thread at a time; all but the uploads wait for the server.
class DPublisher final : public DNetworkLooper {
public:
    enum class LoginResult { Accepted, Refused, Unanswered };
    enum class Delivery { UnderWay, Delivered, Failed };

    explicit DPublisher(DNode* application);
    ~DPublisher() override;

    LoginResult SignIn(const std::string& userName, const std::string& password, const std::string& clientName);
    /// The licences and destinations. Null when the server does not answer.
    DMessagePtr FetchOptions();
    /// False unless the server takes it.
    [[nodiscard]] bool SendMetadata(const DMessagePtr& metadata);
    /// Packs the riff files and the song message file, without any audio.
    [[nodiscard]] bool PackSong(const DWorkFolder& song);

    const std::string& MixPath() const { return mMixPath; }
    /// The mix file must exist by now.
    void StartUploads();
    /// A complete mix must have been closed. Any other is abandoned.
    void FinishMix(bool complete);
    /// After FinishMix. Delivered means that the server has confirmed both files.
    Delivery CheckDelivery() const;

private:
    DMessagePtr Ask(const std::string& procedure, const DMessagePtr& request);

    const std::string mMixPath;
    const std::string mArchivePath;
    int64_t mUploadDeadline = 0;
};

} // namespace marrowfen
