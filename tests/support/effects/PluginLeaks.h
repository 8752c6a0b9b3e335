#pragma once

// There only under LeakSanitizer.
extern "C" [[gnu::weak]] void __lsan_disable();
extern "C" [[gnu::weak]] void __lsan_enable();

namespace marrowfen::test {

/// While it lasts, what this thread allocates is not reported as a leak. Some installed plug-ins never free the plans
/// of their Fourier transforms or the strings of their editors, and are unloaded before the leaks are looked for, so
/// a suppression by name cannot find them.
class IgnorePluginLeaks {
public:
    IgnorePluginLeaks()
    {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~IgnorePluginLeaks()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
    IgnorePluginLeaks(const IgnorePluginLeaks&) = delete;
    IgnorePluginLeaks& operator=(const IgnorePluginLeaks&) = delete;
};

} // namespace marrowfen::test
