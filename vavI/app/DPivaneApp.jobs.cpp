// The jobs: the application's operations run on a loader, and what a failed one must undo.

#include "app/DPivaneApp.h"

#include "app/DInstanceLock.h"
#include "screens/dialogs/DJuceAudioSetupWindow.h"
#include "screens/main/DPivaneWindow.h"
#include "windowing/dialogs/DGenericDialog.h"

namespace marrowfen {

void DPivaneApp::PostJob(DLooper& loop, Job job, DMessagePtr argument)
{
    mJobs.Post(loop, [this, job, argument = std::move(argument)] { job(*this, argument); });
}

void DPivaneApp::PostJob(Job job, DMessagePtr argument)
{
    mJobs.Post([this, job, argument = std::move(argument)] { job(*this, argument); });
}

void DPivaneApp::PostLockedJob(Job job, DMessagePtr argument, const std::string& label)
{
    mJobs.PostLocked([this, job, argument = std::move(argument)] { job(*this, argument); }, label, mWindow.get());
}

void DPivaneApp::StartLoaders()
{
    mJobs.StartLoaders();
}

void DPivaneApp::StopLoaders()
{
    mJobs.StopLoaders();
}

/// Whatever the job was in the middle of, the user must be able to save and to quit.
void DPivaneApp::ReleaseAfterFailedJob()
{
    mSong.phase.DropAll();
    ClearStatus();
    mSteps.PostNotBusy("failed job");
    Post([this] {
        mSteps.AllowClosing();
        if (mRun.launching)
            EndLaunch();
    });
}

void DPivaneApp::Tick()
{
    mSteps.SendRetries();
    mInputPreset.SaveOnceSettled();
    if (mAudioSetupWindow)
        mAudioSetupWindow->FollowDevice();

    // Files from another instance wait in their pipe for as long as they would be refused.
    if (mInstanceLock && !mRun.launching && mWindow && !mWindow->IsBusy() && !DGenericDialog::Frontmost())
        OpenDocuments(mInstanceLock->TakeHandedOver());
}

} // namespace marrowfen
