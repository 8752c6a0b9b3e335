#pragma once

#include "controls/DPanelControl.h"
#include "windowing/graphics/DBitmap.h"

namespace marrowfen {

/// Shows the picture of a drum session, whose path its node holds, or says that the session is not available.
class DDrumScreen : public DPanelControl {
public:
    DDrumScreen(const std::string& name, DPanelResourcePtr resource, int index);

    bool HasPicture() const { return mPicture.IsValid(); }

    void TargetValueChanged(const DMessagePtr& notice) override;
    void Draw(const DRect& update) override;
    void Timer() override;
    void TargetChanged() override;

private:
    void LoadPicture();

    std::string mPicturePath;
    DBitmap mPicture;
    bool mDownloading = false;
};

} // namespace marrowfen
