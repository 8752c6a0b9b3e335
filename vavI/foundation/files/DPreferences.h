#pragma once

#include "foundation/DException.h"
#include "foundation/DNode.h"
#include "foundation/files/AppFolders.h"

#include <mutex>

namespace marrowfen {

/// The first thing that main calls. This platform's store needs no preparation, so it just returns 0.
int PreferencesStartup();
/// The number of this running instance of the application: always 1.
int GetInstanceNumber();

/// The user's settings, kept between runs in XDG_CONFIG_HOME/<maker>/<product>.conf. Any thread may use them.
class DPreferences : public DNode {
public:
    /// Makes the instance, at start-up.
    static void Create(const std::string& maker = kMakerName, const std::string& product = kProductName);
    /// For shutdown, when no other thread uses the instance.
    static void Destroy();
    /// Null before Create.
    static DPreferences* Instance();

    /// A new kMsgReadState message with every stored setting. Throws DException when a stored number fits
    /// neither a float nor a 64-bit integer.
    DMessagePtr GetUserSettings();
    /// Stores the message's float, string and 64-bit integer items; other keys keep their values. A failure is
    /// logged, and leaves the stored settings as they were.
    void SetUserSettings(const DMessagePtr& settings);

private:
    explicit DPreferences(std::string path);

    void ReadSettings(DMessage& settings) const;
    void WriteSettings(const DMessage& settings) const;

    const std::string mPath;
    std::mutex mMutex;
    DMessagePtr mUserSettings;
};

} // namespace marrowfen
