#pragma once

#include "foundation/DLooper.h"

namespace marrowfen {

/// The loop on which drum and metronome parts are read and decoded, so that neither audio nor the windows wait for
/// them. The application makes it its child, where the drums look for it (kPathDrumLoader), and runs it.
class DDrumLoader : public DLooper {
public:
    DDrumLoader();
    ~DDrumLoader() override;

    /// Runs a function message, noting its kKeyDrumBay as the bay that is being loaded.
    void Handle(const DMessagePtr& message) override;
    /// First asks a load in progress to give up, and allows it a moment to do so.
    void Stop(bool abandon = false) override;

    /// Any thread.
    virtual bool IsLoading() const;

private:
    void SetLoadingBay(const DNode* bay);
    void AbortLoad();

    DNodeRef mLoadingBay; // Guarded by the loop's lock.
};

} // namespace marrowfen
