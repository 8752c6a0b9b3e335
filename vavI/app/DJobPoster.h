#pragma once

#include "foundation/DMessage.h"

#include <functional>
#include <string>

namespace marrowfen {

class DLooper;
class DPivaneApp;

/// How the application's parts start its operations as jobs without holding the application, which implements this.
/// Any thread.
class DJobPoster {
public:
    /// Work for a loop; usually one of the application's operations.
    using Job = std::function<void(DPivaneApp&, const DMessagePtr&)>;

    /// A job that throws is reported, and the status line and the window are released.
    virtual void PostJob(DLooper& loop, Job job, DMessagePtr argument = MakeMessage()) = 0;
    /// PostJob on the song loader.
    virtual void PostJob(Job job, DMessagePtr argument = MakeMessage()) = 0;
    /// A job on the song loader that keeps the window busy from now until it has run.
    virtual void PostLockedJob(Job job, DMessagePtr argument, const std::string& label) = 0;

protected:
    ~DJobPoster() = default;
};

} // namespace marrowfen
