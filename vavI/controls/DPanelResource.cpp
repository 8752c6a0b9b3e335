/*
 * Finds controls by name and keeps each set of decoded frames under its index and kind, on top of
 * the loading that subclasses provide.
 */
#include "controls/DPanelResource.h"

#include "controls/ControlsMessages.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

// Both are defined here because the cache owns DBitmap objects, a type that the header only
// declares.
DPanelResource::DPanelResource() = default;
DPanelResource::~DPanelResource() = default;

int DPanelResource::IndexOfControl(const std::string& name)
{
    for (int index = 0; index < ControlCount(); ++index) {
        // A fresh message each time, since a merged one would keep the name of an earlier control
        // when a description has none.
        const DMessagePtr description = MakeMessage();
        ControlDescription(index, description);
        if (description->FindString(kKeyControlName) == name)
            return index;
    }
    return kNoControl;
}

void DPanelResource::CacheFrames(int index, ImageKind kind)
{
    // An empty set counts as cached too, because only a missing list gives null.
    if (CachedFrames(index, kind))
        return;
    // The list is stored last, since LoadFrame looks in the cache first.
    FrameList frames;
    const int count = FrameCount(index, kind);
    for (int frame = 0; frame < count; ++frame)
        LoadFrame(index, kind, frame, *frames.emplace_back(std::make_unique<DBitmap>()));
    mCache[{index, kind}] = std::move(frames);
}

int DPanelResource::Frames(const std::shared_ptr<DGraphicsContext>& context, int index, ImageKind kind)
{
    CacheFrames(index, kind);
    // Not null, since CacheFrames has just made sure of the set.
    const FrameList& frames = *CachedFrames(index, kind);
    for (const auto& frame : frames)
        frame->CreateLayer(context);
    return static_cast<int>(frames.size());
}

void DPanelResource::ReleaseFrames(int index, ImageKind kind)
{
    mCache.erase({index, kind});
}

const DPanelResource::FrameList* DPanelResource::CachedFrames(int index, ImageKind kind) const
{
    const auto found = mCache.find({index, kind});
    return found == mCache.end() ? nullptr : &found->second;
}

} // namespace marrowfen
