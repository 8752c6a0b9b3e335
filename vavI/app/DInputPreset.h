#pragma once

#include "foundation/DMessage.h"

namespace marrowfen {

class DCollaborationTrackerClient;
class DStringNode;
struct DAudioGraph;

/// The live input's settings: the monitor layer's effects and the amp, which are the musician's rather than the song's.
/// They are kept while input monitoring is off, and in a file of their own, which is written once a knob has rested.
/// Main thread.
class DInputPreset {
public:
    /// `inputMonitor` is the node that asks for input monitoring. The tracker is borrowed as the application holds it,
    /// since it comes with the main window.
    DInputPreset(const DAudioGraph& graph, DStringNode& inputMonitor, DCollaborationTrackerClient* const& tracker);

    /// The monitor layer or the amp has changed.
    void Changed();
    /// On each tick: writes the file once the changes have settled.
    void SaveOnceSettled();
    bool IsDue() const { return mDueIn > 0; }
    /// Takes the monitor layer's and the amp's settings as the preset, and writes it to its file. Does nothing while
    /// the layer is suspended.
    void Save();
    /// Reads the file and asks for input monitoring. Without the amp, the amp stays off until the musician chooses a
    /// plug-in again.
    void Restore(const DMessagePtr& settings, bool withAmp);

    /// Monitoring has begun: the layer and the amp get the kept settings, and the amp comes back unless it was off.
    void ApplyToInput();
    /// The amp that is loaded now is the one that monitoring is to begin with.
    void KeepChosenAmp();
    /// Remembers whether the amp was on, and bypasses it.
    void BypassAmp();

private:
    const DAudioGraph& mGraph;
    DStringNode& mInputMonitor;
    DCollaborationTrackerClient* const& mTracker;
    /// Kept while input monitoring is off.
    DMessagePtr mPreset;
    bool mAmpWasBypassed = true;
    /// In ticks; 0 while the file is up to date.
    int mDueIn = 0;
};

} // namespace marrowfen
