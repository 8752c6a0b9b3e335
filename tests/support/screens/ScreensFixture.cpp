/*
 * Builds the nodes that the main window's panels look for, opens the window over them and turns
 * test gestures into window messages. A gesture goes to the window, which may send messages to the
 * engine, whose answers come back to the window. Settle runs both sides in turn to carry this
 * through, and each gesture ends with it. So a test can read the views and nodes straight after a
 * click.
 */
#include "support/screens/ScreensFixture.h"

#include "effects/vst/DVSTEffectBay.h"
#include "engine/DControlBay.h"
#include "foundation/files/AppFolders.h"
#include "riffs/DJuntBay.h"
#include "screens/ScreensMessages.h"
#include "screens/factory/DPivanePanelFactory.h"
#include "windowing/graphics/DGraphicsContext.h"

namespace marrowfen::test {

namespace {

// A message may go from the window to the engine and back several times.
constexpr int kSettlingRounds = 6;

} // namespace

ScreensFixture::ScreensFixture()
{
    // The nodes and bays come before the window, so that its panels find them when it opens. The
    // panel factory must likewise exist before the window is made.
    AddApplicationNodes();
    AddStudioBays();
    DPivanePanelFactory::CreateInstance(GetResourcesFolder() + "1024/");
    mWindow = std::make_unique<DPivaneWindow>();
    mRig.App().AddChild(*mWindow);
    mWindow->Open();
    mWindow->SetBusy(false);
    Settle();
}

// Members go in reverse order of declaration: the window first, then the rig whose application
// node is its parent.
ScreensFixture::~ScreensFixture() = default;

void ScreensFixture::AddApplicationNodes()
{
    DLooper& app = mRig.App();
    app.MakeChild<DStringNode>("about", kAboutOff);
    app.MakeChild<DStringNode>("version", "1.0.0");
    app.MakeChild<DStringNode>("status");
    app.MakeChild<DStringNode>("inputmonitor", kSwitchOff);
    app.MakeChild<DControlStringNode>("inchannel", "Input 1");
    app.MakeChild<DControlStringNode>("stereo", kSwitchOn);
}

void ScreensFixture::AddStudioBays()
{
    mRig.Add<DJuntBay>("junt");
    mRig.Add<DVSTEffectBay>("AMP").SetBypass(true);
    mRig.ConnectInput("AMP", "channel1", "channel2");
    mRig.Add<DControlBay>("mastergain", 1.0f);
    // The switcher "rs" is already in the engine, as a member initializer adds it before this
    // constructor's body runs.
    mRig.Engine().Connect("mastergain", "export", "rs", "mastergain");
    mRig.ConnectOutput("rs", "MixLeft", "MixRight");
    mRig.Monitor().SetEffectsDisabled(false);
    mSwitcher.SetReady(true);
    mRig.RunBlocks();
}

DRiffBay& ScreensFixture::AddRiff(const std::string& name, bool songLayers)
{
    const std::shared_ptr<DRiffBay> riff = mRig.MakeRiff(name, songLayers);
    if (!songLayers)
        riff->GetTransport()->SetLength(1);
    // The length is set before the riff is posted, so the switcher never sees it at another
    // length.
    mSwitcher.PostAddRiff(riff, nullptr);
    Settle();
    return *riff;
}

void ScreensFixture::RecordLayer()
{
    // The length is taken from the current riff, so there has to be one. Recording starts and
    // stops by clicks on the buttons, which sends it through the same path as a user's.
    const auto frames = static_cast<size_t>(mSwitcher.GetCurrentRiff()->GetTransport()->LengthInSamples());
    mRig.SetInput(StereoSignal::Sine(frames, 220), true);
    Click("riffrecorder.Record");
    mRig.Render(frames);
    Click("riffrecorder.Stop");
}

DNode& ScreensFixture::Existing(const DNode& base, const std::string& path)
{
    DNode* node = base.FindNode(path);
    // A wrong path gives an error that names it, where a null pointer would crash the whole test
    // program.
    if (!node)
        throw std::runtime_error("There is no node " + path);
    return *node;
}

void ScreensFixture::Settle()
{
    // The number of rounds is fixed and no queue is checked. The engine goes first in each round,
    // so the window then handles what the engine has just sent, and its replies wait for the next
    // round.
    for (int round = 0; round < kSettlingRounds; ++round) {
        mRig.RunBlocks();
        mWindow->ProcessMessages();
    }
}

void ScreensFixture::Mouse(int32_t what, DPoint point, int buttons)
{
    // Tests give points in the window's units, while the message carries device pixels.
    const DPoint pixel = mWindow->GetGraphicsContext()->ToDevicePoint(point);
    mWindow->Handle(MakeMessage(what, {{kKeyPosition, pixel}, {kKeyMouseButtonState, buttons}}));
    Settle();
}

void ScreensFixture::Drag(DPoint from, DPoint to, int buttons)
{
    Mouse(kMsgMouseDown, from, buttons);
    // A small first move of half a unit comes before the jump to the end. From (10, 10) to (50,
    // 10) the window gets a press at 10, moves to 10.5 and 50, and the release at 50.
    Mouse(kMsgMouseMoved, from + DPoint{0.5f, 0}, buttons);
    Mouse(kMsgMouseMoved, to, buttons);
    Mouse(kMsgMouseUp, to, buttons);
}

void ScreensFixture::Click(DPoint point)
{
    Mouse(kMsgMouseDown, point);
    Mouse(kMsgMouseUp, point);
}

void ScreensFixture::Wheel(const std::string& path, int delta)
{
    // The wheel turns over the centre of the view, so whatever lies on top there may get it
    // instead.
    const DPoint pixel = mWindow->GetGraphicsContext()->ToDevicePoint(View(path).WindowFrame().Center());
    mWindow->Handle(MakeMessage(kMsgMouseWheel, {{kKeyPosition, pixel}, {kKeyWheel, delta}}));
    Settle();
}

void ScreensFixture::KeepScreenshot(const std::string& name)
{
    PumpTicks(3);
    const DPoint corner = mWindow->GetScreenPosition();
    // The bounds are turned into device pixels first and then moved by the window's position,
    // which gives the area on the screen.
    mUser.KeepScreenshot(name, mWindow->GetGraphicsContext()->ToDeviceRect(mWindow->GetBounds()).Offset(corner));
}

} // namespace marrowfen::test
