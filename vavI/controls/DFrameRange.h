#pragma once

namespace marrowfen {

/// A counter over a run of image frames.
class DFrameRange {
public:
    enum class Mode { Stop, Wrap, PingPong };

    DFrameRange() = default;
    DFrameRange(int first, int last, Mode mode) { Set(first, last, mode); }

    void Set(int first, int last, Mode mode);
    void Advance();
    void Rewind();

    /// Brings the counter back into the run first.
    int Current();

    /// Whether a run that stops has been stepped past its last frame.
    bool IsFinished() const { return mFinished; }
    int First() const { return mFirst; }
    int Last() const { return mLast; }

private:
    bool mFinished = false;
    bool mForward = true;
    int mFirst = 0;
    int mLast = 0;
    int mCurrent = 0;
    Mode mMode = Mode::Stop;
};

} // namespace marrowfen
