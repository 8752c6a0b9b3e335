#pragma once

#include "foundation/DMessage.h"
#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

/// Asks which song of a mobile recorder is to be imported.
class DiOSDeviceImportDialog : public DGenericDialog {
public:
    static constexpr int kDeviceTitle = 1;
    static constexpr int kSongChoice = 9;

    /// The list has "title", and "song_name_0", "song_name_1" and so on up to the first gap.
    explicit DiOSDeviceImportDialog(DMessagePtr songList);

    bool IsCancelled() const { return mCancelled; }
    /// From 0; -1 when the list has no song.
    int SongIndex() const { return mSongIndex; }

    void Show() override;
    void Close() override;
    void HandleCommand(DCommandId command) override;

private:
    const DMessagePtr mSongList;
    bool mCancelled = true;
    int mSongIndex = 0;
};

} // namespace marrowfen
