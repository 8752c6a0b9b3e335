/*
 * Appends riffs at the lengths their transports report.
 */
#include "riffs/song/DRiffPlaylist.h"

#include "riffs/DRiffBay.h"

namespace marrowfen {

void DRiffPlaylist::AppendRiff(DRiffBay* riff)
{
    // The length is copied, so a later tempo change leaves this edit as is.
    AddEdit(riff, End(), riff->GetTransport()->LengthInSamples(), 0);
}

} // namespace marrowfen
