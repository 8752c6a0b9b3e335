#pragma once

#include "riffs/song/DEditList.h"

namespace marrowfen {

class DRiffBay;

/// Riffs on a time line. In a message it is the object kKeySongPlaylist:
///     const auto* playlist = message->FindObject<DRiffPlaylist>(kKeySongPlaylist);
///
/// The riffs of a copy are good until its holder has handled their kMsgRiffRemoved.
class DRiffPlaylist : public DEditList<DRiffBay*> {
public:
    DRiffPlaylist() = default;
    explicit DRiffPlaylist(const DEditList<DRiffBay*>& edits) : DEditList(edits) {}

    /// Places one pass of the riff after the last edit.
    void AppendRiff(DRiffBay* riff);
};

} // namespace marrowfen
