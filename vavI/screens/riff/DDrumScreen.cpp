/*
 * Loads the picture at a local or remote path and fills the control with it. A new path and every
 * timer tick go through LoadPicture, which starts from an empty picture and decides whether the
 * timer runs on.
 */
#include "screens/riff/DDrumScreen.h"

#include "controls/DUrlBitmapCache.h"
#include "foundation/DException.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "riffs/DCollaboration.h"
#include "windowing/graphics/DGraphicsContext.h"

namespace marrowfen {

namespace {

constexpr float kTextSize = 1.5f;
constexpr DColor kTextColor{0, 0, 0, 255};

void LoadIfReadable(const std::string& path, DBitmap& picture)
{
    try {
        if (DPath::Exists(path))
            picture.Load(path);
    } catch (const DException&) {
        // A damaged picture is no reason to stop the drummer: the screen says that it has none.
    }
}

} // namespace

DDrumScreen::DDrumScreen(const std::string& name, DPanelResourcePtr resource, int index)
    : DPanelControl(name, std::move(resource), index)
{
    Font().SetSize(kTextSize);
}

void DDrumScreen::TargetChanged()
{
    // Reads the current state as if it had just been announced, so a new binding loads its picture
    // too.
    TargetValueChanged(TargetState());
}

void DDrumScreen::TargetValueChanged(const DMessagePtr& notice)
{
    if (notice->GetString(BoundPath(), mPicturePath))
        LoadPicture();
}

// The timer runs while a download does.
void DDrumScreen::Timer()
{
    LoadPicture();
}

void DDrumScreen::LoadPicture()
{
    // Emptied first, so a missing file does not leave the last picture on show.
    mPicture.Reset();
    mDownloading = false;
    if (!IsRemotePath(mPicturePath))
        LoadIfReadable(mPicturePath, mPicture);
    else if (DCollaboration::Current()->IsConnected())
        mDownloading =
            DUrlBitmapCache::Instance().GetBitmap(mPicturePath, mPicture) == DUrlBitmapCache::Status::Pending;
    // Stops the timer on any result but a pending one, and for local paths.
    SetTimer(mDownloading);
    Invalidate();
}

void DDrumScreen::Draw(const DRect&)
{
    DGraphicsContext& context = *GraphicsContext();
    if (HasPicture()) {
        const DRect whole{0, 0, static_cast<float>(mPicture.Width()), static_cast<float>(mPicture.Height())};
        context.DrawBitmapRect(mPicture, whole, WindowFrame());
    } else if (Target() && !mDownloading) {
        // Nothing is drawn during a download, so the text does not appear before a picture that is
        // on its way.
        DGraphicsState state = DrawingState();
        state.fillColor = state.strokeColor = kTextColor;
        const DScopedState pushed(context, state);
        context.DrawStringCentered("Stickwell Not Available", WindowFrame(), Font(), true);
    }
}

} // namespace marrowfen
