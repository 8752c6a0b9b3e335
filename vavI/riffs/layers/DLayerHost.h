#pragma once

#include "foundation/DMessage.h"

#include <cstdint>
#include <string>

namespace marrowfen {

class DRiffLayerBay;

/// What a recorder and a layer strip ask of their riff. DRiffBay implements it, and they find it as their parent node.
///
/// A layer number is always one that the riff has. An origin is kLocalOrigin or a collaboration client's id. The
/// recorder calls on the thread that it was itself called on, which for takes is the audio thread.
class DLayerHost {
public:
    virtual DRiffLayerBay* GetLayer(int number) const = 0;
    virtual std::string GetTitle() const = 0;
    virtual bool IsSongLayersRiff() const = 0;

    /// A take has begun in a slot.
    virtual void LayerAdded(int number, const std::string& title, int64_t origin, const std::string& creator) = 0;
    /// A take was kept, or a layer was opened in a slot.
    virtual void LayerRecorded(int number, int64_t origin) = 0;
    /// A take is being discarded; its slot still has the stream.
    virtual void LayerRemoved(int number, int64_t origin) = 0;

    virtual void SilenceLayer(int number) = 0;
    virtual void DeleteLayer(int number, int64_t origin, bool deleteAll) = 0;
    /// Duplicates a layer into a free slot.
    virtual void StampLayerCreator(int number, int64_t origin, const std::string& creator) = 0;
    /// Saved layers had to move to other slots: mends the order table in the message.
    virtual void ReadLayerIndexes(const DMessagePtr& message) = 0;

protected:
    ~DLayerHost() = default;
};

} // namespace marrowfen
