/*
 * Fills a sheet with the audio device's present settings and passes each choice on to the bay, the
 * host or the target. HandleCommand sends each control's command to a method of its own. Choices
 * of device and buffer size end by refreshing the controls from the bay, so the sheet shows what
 * is in force even after a refusal. The size and latencies last shown are remembered, and
 * FollowDevice compares them with the device's to redraw only what has changed.
 */
#include "screens/dialogs/DJuceAudioSetupWindow.h"

#include "engine/device/DJuceAudioBay.h"
#include "foundation/DException.h"
#include "foundation/DebugLog.h"
#include "foundation/Format.h"
#include "foundation/ScopeGuard.h"

#include <algorithm>

namespace marrowfen {

namespace {

constexpr DCommandId kDeviceChosen = CommandId("oudv");
constexpr DCommandId kOutputsChosen = CommandId("ouch");
constexpr DCommandId kBufferSizeChosen = CommandId("buff");
constexpr DCommandId kBitDepthChosen = CommandId("bitd");
constexpr DCommandId kDrumStreamingChosen = CommandId("drms");
constexpr DCommandId kTemporaryFolderWanted = CommandId("slrp");

// Values of the "Record in" group, in the order of its items: 1 is 16-bit and 2 is 32-bit float.
constexpr int kIntegerItem = 1;
constexpr int kFloatItem = 2;

DDialogLayout SetupLayout()
{
    using enum DControlKind;
    using enum DJuceAudioSetupWindow::Control;
    return {.title = "Audio Setup",
            .width = 520,
            .controls = {
                {.kind = PopUp, .number = kDevice, .caption = "Audio device", .command = kDeviceChosen},
                {.kind = PopUp, .number = kOutputs, .caption = "Outputs", .command = kOutputsChosen},
                {.kind = PopUp, .number = kBufferSize, .caption = "Buffer size", .command = kBufferSizeChosen},
                {.kind = Text, .number = kInputLatency, .caption = "Input latency"},
                {.kind = Text, .number = kOutputLatency, .caption = "Output latency"},
                {.kind = Text, .number = kTotalLatency, .caption = "Total latency"},
                {.kind = RadioGroup,
                 .number = kBitDepth,
                 .caption = "Record in",
                 .command = kBitDepthChosen,
                 .items = {"16-bit", "32-bit float"}},
                {.kind = CheckBox,
                 .number = kDrumStreaming,
                 .text = "Stream drummer sessions",
                 .command = kDrumStreamingChosen},
                {.kind = SideButton, .text = "Temporary Folder...", .command = kTemporaryFolderWanted},
                {.kind = DefaultButton, .text = "OK", .command = kButtonOK},
            }};
}

} // namespace

DJuceAudioSetupWindow::DJuceAudioSetupWindow(DJuceAudioBay& bay, DAudioDeviceHost& host, DWindow* parent, DNode& target,
                                             bool useFloat, bool drumStreaming)
    : DGenericDialog(SetupLayout()),
      mBay(bay),
      mHost(host),
      mTarget(target),
      mUseFloat(useFloat),
      mDrumStreaming(drumStreaming)
{
    // Comes last, once the bay and the two flags that RefreshControls reads are in place.
    ShowSheet(parent);
}

void DJuceAudioSetupWindow::Show()
{
    RefreshControls();
    DGenericDialog::Show();
}

void DJuceAudioSetupWindow::Close()
{
    // A second call finds the sheet closed and returns, so the target is told once for each time
    // that it was open.
    if (!IsOpen())
        return;
    DGenericDialog::Close();
    mTarget.SendMessage(&mTarget, MakeMessage(kMsgAudioSetupClosed));
}

// The device's values are read anew from the bay, but the bit depth and drum streaming come from
// this window's own members, which the Choose methods keep up to date.
void DJuceAudioSetupWindow::RefreshControls()
{
    FillPopupMenu(kDevice, mBay.GetDeviceNames(), mBay.GetDeviceIndex());
    FillPopupMenu(kOutputs, mBay.GetOutputChannelNames(), mBay.GetOutputChannel() / 2);
    SetValue(kBitDepth, mUseFloat ? kFloatItem : kIntegerItem);
    SetValue(kDrumStreaming, mDrumStreaming);
    ShowBufferSize();
    ShowLatency();
}

void DJuceAudioSetupWindow::FollowDevice()
{
    // The size and the latencies are compared separately, so a change of latency alone does not
    // rebuild the menu of sizes.
    if (DeviceFrames() != mShownFrames)
        ShowBufferSize();
    if (std::pair(mBay.InputLatency(), mBay.OutputLatency()) != mShownLatency)
        ShowLatency();
}

void DJuceAudioSetupWindow::ShowBufferSize()
{
    // Remembered for FollowDevice, and for ChooseBufferSize, which takes it as the size now in
    // force.
    mShownFrames = DeviceFrames();
    const std::vector<int> sizes = OfferedSizes();
    std::vector<std::string> sizeNames;
    for (const int frames : sizes)
        sizeNames.push_back(Format("%d frames", frames));
    const auto size = std::ranges::find(sizes, mShownFrames);
    // Falls back to the first item when the size in use is not in the list, which happens only if
    // that size is not above zero.
    FillPopupMenu(kBufferSize, sizeNames, size == sizes.end() ? 0 : static_cast<int>(size - sizes.begin()));
    DebugLog("AUDIO SETUP SHOWS %s at %d frames\n", mBay.GetDeviceName(), mShownFrames);
}

/// Until its first callback, a device's size is the one that the graph was set up for.
int DJuceAudioSetupWindow::DeviceFrames() const
{
    const int frames = mBay.DeviceFrames();
    return frames > 0 ? frames : mBay.BlockFrames();
}

/// The device's sizes, and the one that it runs at now: a server chooses its own, and may change it at any time. A
/// device that runs at its server's size has that one alone to offer.
std::vector<int> DJuceAudioSetupWindow::OfferedSizes() const
{
    const int inUse = DeviceFrames();
    if (!mBay.LetsUsChooseTheBufferSize())
        return {inUse};
    std::vector<int> sizes = mBay.GetBufferSizes();
    // Puts an unlisted size in its place, given that the bay's list ascends: with 64, 128 and 256
    // offered and 192 in use, the menu gets 64, 128, 192 and 256. A size already listed is not
    // added twice.
    if (inUse > 0 && std::ranges::find(sizes, inUse) == sizes.end())
        sizes.insert(std::ranges::upper_bound(sizes, inUse), inUse);
    return sizes;
}

void DJuceAudioSetupWindow::FillPopupMenu(Control popup, const std::vector<std::string>& items, int selected)
{
    // The items go first, because the selected index counts within the new list.
    SetItems(popup, items);
    SetValue(popup, selected);
}

void DJuceAudioSetupWindow::ShowLatency()
{
    mShownLatency = std::pair(mBay.InputLatency(), mBay.OutputLatency());
    const auto [input, output] = mShownLatency;
    SetText(kInputLatency, Format("%d samples", input));
    SetText(kOutputLatency, Format("%d samples", output));
    // The rate times 0.001 is the samples in a millisecond: 256 + 256 samples at 48,000 a second
    // are 512 / 48, shown as 10.6667 milliseconds.
    SetText(kTotalLatency,
            Format("%g milliseconds", static_cast<float>(input + output) / (mBay.SampleRate() * 0.001f)));
    DebugLog("AUDIO SETUP SHOWS a latency of %d + %d samples\n", input, output);
}

void DJuceAudioSetupWindow::HandleCommand(DCommandId command)
{
    switch (command) {
    case kDeviceChosen:
        return ChooseDevice();
    case kOutputsChosen:
        return mBay.SetOutputChannel(std::max(GetValue(kOutputs), 0));
    case kBufferSizeChosen:
        return ChooseBufferSize();
    case kBitDepthChosen:
        return ChooseBitDepth();
    case kDrumStreamingChosen:
        return ChooseDrumStreaming();
    case kTemporaryFolderWanted:
        return ChooseTemporaryFolder();
    default:
        return;
    }
}

void DJuceAudioSetupWindow::ChooseDevice()
{
    const int index = GetValue(kDevice);
    // A negative index means that no item is selected, and there is nothing to pass on.
    if (index < 0)
        return;
    // Also when the device will not open: the controls must show what the bay has, not what was asked for.
    const ScopeGuard refresh([this] { RefreshControls(); });
    const std::string name = GetItems(kDevice)[static_cast<size_t>(index)];
    // A direct call and not a sent message, so the target has dealt with the name before the guard
    // refreshes the controls.
    mTarget.TargetValueChanged(MakeMessage(kMsgValueChanged, {{kPathOutputDevice, name}}));
}

void DJuceAudioSetupWindow::ChooseBufferSize()
{
    const int index = GetValue(kBufferSize);
    const std::vector<int> sizes = OfferedSizes();
    // The list is worked out afresh and may be shorter than the one the menu was filled from, so
    // the index is checked at both ends.
    if (index < 0 || index >= std::ssize(sizes))
        return;
    const int frames = sizes[static_cast<size_t>(index)];
    // Set before the comparison and the attempt, so that the controls are refreshed on each way
    // out from here, also after a failure has been reported.
    const ScopeGuard refresh([this] { RefreshControls(); });
    // Opening the device again would cost the musician the sound, and their connections, for nothing.
    if (frames == mShownFrames)
        return;
    try {
        mHost.ResizeDevice(frames);
    } catch (const DException& error) {
        // The host has left the device at the size that it had, which the menu shows again.
        DException::Report(
            DException(Format("The audio device would not open at %d frames, and stays at %d frames.\n\n%s", frames,
                              mShownFrames, error.Message())));
    }
}

void DJuceAudioSetupWindow::ChooseBitDepth()
{
    // Kept here as well as sent, so that a later refresh selects the item that the user chose.
    mUseFloat = GetValue(kBitDepth) == kFloatItem;
    mTarget.SendMessage(&mTarget, MakeCommand(kCmdSetUseFloat, {{kKeyBitDepth, mUseFloat ? 32 : 16}}));
}

void DJuceAudioSetupWindow::ChooseDrumStreaming()
{
    mDrumStreaming = GetBoolValue(kDrumStreaming);
    mTarget.SendMessage(&mTarget, MakeCommand(kCmdSetShouldDrumStream, {{kKeyShouldDrumStream, mDrumStreaming}}));
}

void DJuceAudioSetupWindow::ChooseTemporaryFolder()
{
    // The target may destroy this window as soon as it hears that it has closed.
    DNode& target = mTarget;
    // The notice of closing is thus sent ahead of the folder command. After this call only the
    // local reference is used, and no member.
    Close();
    target.SendMessage(&target, MakeCommand(kCmdSelectTempPath));
}

} // namespace marrowfen
