/*
 * Runs the whole application inside a test, with a scripted user who answers its dialogs. A test
 * queues the expected answers, then launches the application or sends a command; both pump events
 * until the application is at rest. Meanwhile a timer looks for the frontmost dialog, compares it
 * with the head of the queue and presses the button. Answers must be queued before the step that
 * raises their dialog, and in the order in which the dialogs appear.
 */
#include "support/app/StudioFixture.h"

#include "backing/drums/DDrumLoader.h"
#include "engine/DInputBay.h"
#include "foundation/files/DPreferences.h"
#include "riffs/DRiffBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"
#include "riffs/song/DRiffSwitcher.h"
#include "support/engine/JackServer.h"
#include "support/engine/SignalBays.h"
#include "windowing/DWindow.h"
#include "windowing/dialogs/DFileChooser.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <gmock/gmock.h>

namespace marrowfen::test {

namespace {

constexpr char kGuitar[] = "guitar";
constexpr size_t kGuitarFrames = 10'007;
// In thousandths of a beat per minute, so a bar of four beats is over in one second.
constexpr int64_t kFastTempo = 240'000;
/// Work passes between the jobs, the window and the application a tick at a time, and may look finished in between.
constexpr int kQuietTicks = 4;

} // namespace

void BecomeReturningUser()
{
    DPreferences::Create();
    DPreferences::Instance()->SetUserSettings(MakeMessage(
        kMsgReadState, {{"3LicenseAgreedTo_2.6.7.3529", 1}, {"FirstLaunch", 1}, {"ShowTutorialOnLaunch", 0}}));
    // The instance exists just long enough to take the settings.
    DPreferences::Destroy();
}

StudioFixture::StudioFixture()
{
    UseTestDisplay();
    HideAudioDevices();
    BecomeReturningUser();
    // Looks for a dialog at each tick, so the test's own code never has to wait for one.
    mUser = std::make_unique<DTickTimer>([this] { AnswerDialog(); });
}

void StudioFixture::TearDown()
{
    // An answer that is left over belongs to a dialog that never came. This is checked even when
    // the test has launched nothing.
    EXPECT_TRUE(mScript.empty());
    if (!mApp)
        return;
    // Unsaved work is usual at the end of a test, so the mark is cleared before the teardown could
    // ask about it.
    mApp->ClearModified();
    mApp->Teardown();
    mApp.reset();
}

void StudioFixture::Launch(const std::string& songFile)
{
    // The old application has to go first: the assignment below would build the new one while the
    // old one still lived.
    mApp.reset();
    mApp = std::make_unique<DPivaneApp>(songFile);
    mApp->Launch();
    Settle();
}

void StudioFixture::Command(const std::string& command, std::initializer_list<DMessageEntry> items)
{
    mApp->SendMessage(mApp.get(), MakeCommand(command, items));
    Settle();
}

void StudioFixture::Settle()
{
    int quietTicks = 0;
    // A single busy tick starts the count again: after three quiet ticks and a busy one, four more
    // quiet ones are needed.
    const DTickTimer counter([&] { quietTicks = IsAtRest() ? quietTicks + 1 : 0; });
    // A failed ASSERT leaves this function but not its caller, so the test runs on after the
    // failure is recorded.
    ASSERT_TRUE(PumpUntil([&] { return quietTicks >= kQuietTicks; }))
        << "waiting for: " << (mScript.empty() ? "the application" : mScript.front().text);
}

bool StudioFixture::IsAtRest() const
{
    const DWindow* window = mApp->GetMainWindow();
    const auto* drumLoader = mApp->FindNode<DDrumLoader>(kPathDrumLoader);
    // Unanswered entries in the script count as unrest, so Settle also waits for dialogs that have
    // yet to appear. A missing window is not at rest, but a missing drum loader has nothing to
    // load.
    return mScript.empty() && !mApp->IsLaunching() && !mApp->IsLoadingSong() && !mApp->IsSavingSong() &&
           !mApp->IsAwaitingSongbeam() && window && !window->IsBusy() && !(drumLoader && drumLoader->IsLoading());
}

void StudioFixture::ExpectDialog(const std::string& text, DCommandId button,
                                 std::function<void(DGenericDialog&)> fillIn)
{
    mScript.push_back({text, button, std::move(fillIn)});
}

void StudioFixture::ExpectFileDialog(const std::string& title, const std::string& path)
{
    // An empty path stands for a user who cancels.
    ExpectDialog(title, path.empty() ? kButtonCancel : DFileChooser::kAccept,
                 [path](DGenericDialog& dialog) { dialog.SetText(DFileChooser::kName, path); });
}

void StudioFixture::AnswerDialog()
{
    DGenericDialog* dialog = DGenericDialog::Frontmost();
    if (!dialog)
        return;
    // A message is recognised by its contents, any other dialog by its title.
    const bool isMessage = dynamic_cast<DMessageDialog*>(dialog) != nullptr;
    const std::string text = isMessage ? dialog->GetText(DMessageDialog::kContents) : dialog->GetTitle();
    // Cancelled as well as reported, so that the dialog does not hold up the rest of the test.
    if (mScript.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << text;
        return dialog->SendCommand(kButtonCancel);
    }

    // Copied and removed before the button is pressed, so that a dialog which follows from it
    // finds its own answer at the head.
    const Answer answer = mScript.front();
    mScript.pop_front();
    EXPECT_THAT(text, testing::HasSubstr(answer.text));
    if (answer.fillIn)
        answer.fillIn(*dialog);
    dialog->SendCommand(answer.button);
}

void StudioFixture::PlugInGuitar()
{
    DInputBay& input = *mApp->Graph().input;
    // A second call changes nothing, so each recording can begin with this.
    if (input.FindChild(kGuitar))
        return;
    mApp->StopLooperBay();
    input.SetSourceBay(input.MakeBay<SignalSourceBay>(kGuitar, StereoSignal::Noise(kGuitarFrames), /*looped=*/true));
    Switcher().SetReady(true);
    mApp->StartAudio();
}

void StudioFixture::RecordOnePass()
{
    PlugInGuitar();
    DRiffBay& riff = CurrentRiff();
    const size_t layers = riff.GetRecorder()->CountActiveLayers();
    // The first layer needs a tempo and a length; later passes keep those the riff already has.
    if (layers == 0) {
        riff.GetTransport()->SetTempo(kFastTempo);
        riff.GetTransport()->SetLength(1);
    }
    Switcher().GetLoopTransport()->Record();
    // The new layer shows that a pass is complete. The transport is left running, and RecordTake
    // is the one that stops it.
    ASSERT_TRUE(PumpUntil([&] { return riff.GetRecorder()->CountActiveLayers() > layers; }));
}

void StudioFixture::RecordTake()
{
    RecordOnePass();
    Switcher().StopTransports();
    Settle();
}

DRiffBay& StudioFixture::CurrentRiff()
{
    DRiffBay* riff = Switcher().GetCurrentRiff();
    if (!riff)
        throw DException("The song has no current riff.");
    return *riff;
}

std::string StudioFixture::Title() const
{
    return mApp->GetMainWindow()->GetTitle();
}

} // namespace marrowfen::test
