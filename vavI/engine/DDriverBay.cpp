/*
 * Passes blocks from a device to the looper bay at the root of the tree, and supplies the defaults
 * that a real driver replaces. The looper bay sets and clears mInstalledIn, the tie that
 * LeaveEngine follows to withdraw the driver.
 */
#include "engine/DDriverBay.h"

#include "engine/DLooperBay.h"
#include "foundation/DException.h"
#include "foundation/parameters/DControlFloatNode.h"

namespace marrowfen {

DDriverBay::DDriverBay(std::string_view name) : DBay(name)
{
    AddGauges();
}

// The channel is atomic and cannot be copied as such, so its value is read. The copy starts out
// uninstalled, whatever the state of the other.
DDriverBay::DDriverBay(const DDriverBay& other)
    : DBay(other), mDevice(other.mDevice), mOutputChannel(other.GetOutputChannel())
{
    AddGauges();
}

DDriverBay::~DDriverBay()
{
    // Does nothing if the subclass has left already, as mInstalledIn is then null. Otherwise a
    // Stop made from here would reach the throwing default, because the subclass part is gone.
    LeaveEngine();
}

void DDriverBay::AddGauges()
{
    for (const char* name : {"load", "jitter"})
        MakeChild<DControlFloatNode>(name, 0.0f, 1.0f, 0.0f, "%");
}

void DDriverBay::LeaveEngine()
{
    if (DLooperBay* root = mInstalledIn)
        root->ForgetDriver();
}

void DDriverBay::ProcessBlock(std::chrono::nanoseconds period)
{
    if (DLooperBay* root = GetLooperBay())
        root->ProcessBlock(period);
}

void DDriverBay::Setup()
{
    throw DException("DDriverBay::Setup not implemented");
}

int DDriverBay::FrameCount(int*, int*) const
{
    throw DException("DDriverBay::FrameCount not implemented");
}

void DDriverBay::SetFrameCount(int)
{
    throw DException("DDriverBay::SetFrameCount not implemented");
}

float DDriverBay::SampleRate() const
{
    throw DException("DDriverBay::SampleRate not implemented");
}

void DDriverBay::SetSampleRate(float)
{
    throw DException("DDriverBay::SetSampleRate not implemented");
}

void DDriverBay::Run()
{
    throw DException("DDriverBay::Run not implemented");
}

void DDriverBay::Stop()
{
    throw DException("DDriverBay::Stop not implemented");
}

} // namespace marrowfen
