#include "windowing/DHostWindow.h"

#include "windowing/MainLoop.h"
#include "windowing/platform/DLookAndFeel.juce.h"
#include "windowing/platform/Desktop.juce.h"

namespace marrowfen {

namespace {

constexpr int kFirstWidth = 400;
constexpr int kFirstHeight = 300;

// A plug-in's editor goes along the top of the window, where it leaves the live input's buttons in sight: the
// musician closes the effects there, and the tour points at them.
juce::Rectangle<int> AlongTheTopOf(const juce::Component* parent)
{
    const juce::Rectangle<int> centred = CentredOver(parent, kFirstWidth, kFirstHeight);
    return parent ? centred.withY(parent->getY()) : centred;
}

} // namespace

class DHostWindow::Frame : public juce::Component {
public:
    explicit Frame(std::function<void()> closeRequested) : mCloseRequested(std::move(closeRequested)) {}

    void paint(juce::Graphics& g) override { g.fillAll(Palette::kChassis); }
    void userTriedToCloseWindow() override
    {
        if (mCloseRequested)
            PostUnlessGone(*this, mCloseRequested);
    }

private:
    const std::function<void()> mCloseRequested;
};

DHostWindow::DHostWindow(const std::string& title, DWindow* parent, std::function<void()> closeRequested)
{
    MainLoop::AssertMainThread("DHostWindow::DHostWindow");
    PrepareDesktop();
    mFrame = std::make_unique<Frame>(std::move(closeRequested));
    mFrame->setName(ToJuce(title));
    mFrame->setOpaque(true);
    mFrame->setBounds(AlongTheTopOf(ComponentOf(parent)));
    mFrame->addToDesktop(kDialogWindowFlags);
    KeepAbove(*mFrame, ComponentOf(parent));
    // Foreign code has a connection of its own, through which the window must already be there.
    SyncWithDisplay();
}

DHostWindow::~DHostWindow() = default;

void* DHostWindow::GetNativeHandle() const
{
    return mFrame->getWindowHandle();
}

void DHostWindow::SetSize(int width, int height)
{
    const double scale = mFrame->getPeer()->getPlatformScaleFactor();
    const juce::Rectangle<int> bounds = mFrame->getBounds();
    const juce::Rectangle<int> sized = bounds.withSizeKeepingCentre(static_cast<int>(std::ceil(width / scale)),
                                                                    static_cast<int>(std::ceil(height / scale)));
    mFrame->setBounds(sized.withY(bounds.getY()));
}

void DHostWindow::Show()
{
    mFrame->setVisible(true);
    mFrame->toFront(true);
}

void DHostWindow::Hide()
{
    mFrame->setVisible(false);
}

bool DHostWindow::IsVisible() const
{
    return mFrame->isVisible();
}

} // namespace marrowfen
