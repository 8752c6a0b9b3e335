#pragma once

#include "foundation/DMessage.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace marrowfen {

class DBitmap;
class DGraphicsContext;

/// A control's three sets of frames: its clickable shape, its extra looks, and what is drawn.
enum class ImageKind { Mask, Special, Visual };

/// The control index of a name that no description carries.
inline constexpr int kNoControl = -1;

/// Everything that one panel is drawn from: descriptions, backdrops and each control's image frames. It is shared by
/// the factory, the panels built from it and their controls. Main thread only.
///
/// The base class is an empty panel, and keeps the frame cache for all implementations.
class DPanelResource {
public:
    DPanelResource();
    virtual ~DPanelResource();

    /// Descriptions are merged into the caller's message.
    virtual void PanelDescription(const DMessagePtr& /*into*/) {}

    /// Backdrops are counted from 1.
    virtual void LoadBackdrop(DBitmap& /*into*/, int /*number*/) {}

    /// Leaves the bitmap unchanged if there is no such image.
    virtual void LoadImage(const std::string& /*name*/, DBitmap& /*into*/) {}

    virtual int ControlCount() { return 0; }
    virtual void ControlDescription(int /*index*/, const DMessagePtr& /*into*/) {}
    virtual int FrameCount(int /*index*/, ImageKind /*kind*/) { return 0; }
    virtual void LoadFrame(int /*index*/, ImageKind /*kind*/, int /*frame*/, DBitmap& /*into*/) {}

    /// The first description with that name, or kNoControl.
    int IndexOfControl(const std::string& name);

    /// Decodes all frames of a control's set now, once. That is slow for a knob; drawing does not need it.
    void CacheFrames(int index, ImageKind kind);

    /// Caches the frames, prepares them for drawing into the context, and counts them.
    int Frames(const std::shared_ptr<DGraphicsContext>& context, int index, ImageKind kind);

    virtual void ReleaseFrames(int index, ImageKind kind);

protected:
    using FrameList = std::vector<std::unique_ptr<DBitmap>>;

    /// Null unless the set is cached.
    const FrameList* CachedFrames(int index, ImageKind kind) const;

private:
    std::map<std::pair<int, ImageKind>, FrameList> mCache;
};

using DPanelResourcePtr = std::shared_ptr<DPanelResource>;

} // namespace marrowfen
