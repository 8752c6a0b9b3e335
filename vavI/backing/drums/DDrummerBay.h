#pragma once

#include <atomic>
#include <functional>

#include "backing/drums/DDrummer.h"
#include "engine/DPiratePort.h"
#include "foundation/StringUtilities.h"

namespace marrowfen {

class DDrumLoader;
class DIntNode;
class DReverbBay;
class DSearchPath;
class DStereoCrossfadeBay;
class DStringNode;
class DZipArchive;

/// The last entry of every list of drum sessions.
inline constexpr char kGetMoreDrums[] = "*Get More Drums*";
/// The session that ships with the application.
inline constexpr char kDemoDrumSession[] = "Demo";

/// The drum machine of a riff: the choice of a session ("Drummer") and of one of its parts ("Part"), the drummer that
/// plays it, and a reverb that "crossfade.fade" mixes in. Its exports are "outputLeft" and "outputRight".
///
/// A session is a zip archive of parts and their loops, installed on the search path or streamed from the drum server.
/// Any thread may choose one; the part is then read on the drum loader's.
class DDrummerBay : public DBay {
public:
    explicit DDrummerBay(std::string_view name, bool drummerFlag = false);
    ~DDrummerBay() override;

    /// This is what watches the riff's transport.
    DDrummer* GetDrummer() const { return mDrummer; }
    /// Whether its blocks give silence and change nothing: the drummer stands silent and its room has died away.
    bool StandsSilent() const;
    DControlStringNode& DrummerNode() const { return *mSession; }
    DControlStringNode& PartNode() const { return *mPart; }
    /// The path of the session's picture, or empty.
    DStringNode& ScreenNode() const { return *mScreen; }

    // Sessions.

    /// The installed sessions and kGetMoreDrums. The disk is read the first time, and again only with `refresh`.
    static void ListDrummers(DStringList& names, bool refresh);
    void SetDrummerList(const DStringList& names);

    /// A part that the session lacks stands for its last one. A session that cannot be had leaves the previous one's
    /// parts in use.
    void SelectDrummer(const std::string& sessionName, const std::string& partName, int64_t intensity);
    /// Points the bay at an archive or a remote folder, and offers its parts.
    void ListParts(const std::string& sessionPath);
    /// Appends the session's files that match.
    void FindAllInSession(const std::string& pattern, DStringList& paths) const;
    /// Empty when nothing matches.
    std::string FindInSession(const std::string& pattern) const;

    // Parts.

    /// Has the drum loader load a part, with the sections for that intensity decoded. A name that names no part clears
    /// the choice and switches the drummer off.
    void PostLoadPart(const std::string& partName, int64_t intensity);
    void PostRemoteLoadPart(DDrumLoader& loader, const DMessagePtr& request);
    /// These two are for the drum loader's thread.
    void RemoteLoadPart(const DMessagePtr& request);
    void ApplyPart(const DMessagePtr& part);

    /// The bay cannot be cloned; gives null.
    std::unique_ptr<DNode> Clone() const override;
    void Handle(const DMessagePtr& message) override;
    void SetEnabled(bool enabled) override;
    void WriteMeta(const DMessagePtr& message) override;
    void ReadMeta(const DMessagePtr& message) override;
    void WriteState(const DMessagePtr& message) override;
    void ReadState(const DMessagePtr& message) override;
    void TargetValueChanged(const DMessagePtr& message) override;
    void Init(const DMessagePtr& settings) override;

private:
    static constexpr char kNoChoice[] = "None";
    /// The reverb is a send: the crossfade decides how much of it is heard.
    static constexpr float kFullyWet = 1.0f;

    /// Where the session's files are: at most one of the two is set.
    struct Location {
        std::shared_ptr<const DSearchPath> searchPath;
        std::string remoteFolder;
    };

    void CreateChildren(bool drummerFlag);
    bool HasAmbience() const;
    void PartChosen(const std::string& name);
    /// A session's archive and listings are read on the drum loader's thread, never on the audio thread that hears of
    /// the choice. Without a loader the work is done at once.
    void PostSessionWork(std::function<void()> work);
    /// The choices that the audio thread hears of are followed on the drum loader's thread too; all it does is send a
    /// message that is built once.
    void PostChoiceWork();
    void FollowChoices();
    void SessionChosen(const std::string& name);
    void SessionReceived(const std::string& name);
    // These two need the session lock.
    void SetSession(const std::string& name);
    void ClearPart(const std::string& shown);

    Location GetLocation() const;
    void OpenSession(const std::string& name);
    void SelectPart(const std::string& name, int64_t intensity);
    std::string FindScreen() const;
    std::string FindPartFile(const std::string& name) const;
    void ReadPart(const std::string& name, const DMessage& request);
    /// The mix is fully wet, and the reverb runs while there is ambience.
    bool IsReverbAsAPartLeavesIt() const;

    DStringNode* mScreen;
    DIntNode* mDrummerId;
    DControlStringNode* mPart;
    DControlStringNode* mSession;
    DPiratePort mOutputLeft{"outputLeft", PortDirection::Export};
    DPiratePort mOutputRight{"outputRight", PortDirection::Export};
    DDrummer* mDrummer = nullptr;
    DReverbBay* mReverb = nullptr;
    DStereoCrossfadeBay* mCrossfade = nullptr;
    DMessagePtr mFollowChoices;
    std::atomic<bool> mSessionDue = false;
    std::atomic<bool> mPartDue = false;

    mutable DLock mSessionLock{"drum session"}; // Guards the rest.
    std::string mSessionName = kNoChoice;
    std::string mPartName = kNoChoice;
    std::string mLastPartFile;
    std::shared_ptr<DZipArchive> mArchive; // Held so that parts and loops are read from an archive that is open.
    Location mLocation;
};

} // namespace marrowfen
