/*
 * Steps through a run of frames that stops, wraps or swings back and forth; Advance may overstep
 * an end, and Current pulls the position back inside.
 */
#include "controls/DFrameRange.h"

#include <algorithm>

namespace marrowfen {

void DFrameRange::Set(int first, int last, Mode mode)
{
    mFirst = first;
    mLast = last;
    mMode = mode;
    Rewind();
}

void DFrameRange::Advance()
{
    mCurrent += mForward ? 1 : -1;
    switch (mMode) {
    case Mode::Stop:
        if (mCurrent > mLast) {
            mCurrent = mLast;
            mFinished = true;
        }
        break;
    case Mode::Wrap:
        if (mCurrent > mLast)
            mCurrent = mFirst;
        break;
    case Mode::PingPong:
        // Turning happens on the end frame itself, so it is not repeated: 0 to 2 gives 0, 1, 2, 1,
        // 0, 1.
        if (mCurrent >= mLast)
            mForward = false;
        if (mCurrent <= mFirst)
            mForward = true;
        break;
    }
}

void DFrameRange::Rewind()
{
    mCurrent = mFirst;
    mForward = true;
    mFinished = false;
}

int DFrameRange::Current()
{
    mCurrent = std::max(std::min(mCurrent, mLast), mFirst);
    return mCurrent;
}

} // namespace marrowfen
