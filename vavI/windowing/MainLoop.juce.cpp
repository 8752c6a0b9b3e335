#include "windowing/MainLoop.h"

#include "foundation/DLooper.h"
#include "windowing/platform/Desktop.juce.h"

#include <langinfo.h>

#include <clocale>
#include <string>

namespace juce {
// JUCE's public loops either poll or can be quit only once. This step of theirs sleeps until there is work.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace marrowfen {

namespace {

constexpr char kUnknownErrorText[] =
    "An Unknown Error has occured.  We will try to recover your data when you relaunch the application.  "
    "Just make sure to answer yes when asked if you'd like to recover.";

/// Carried round the toolkit's frames, which are not written to be unwound, to the innermost `RunUntil`.
std::exception_ptr passedOn;

void PassOn()
{
    if (!passedOn)
        passedOn = std::current_exception();
}

/// JUCE decodes a key in the environment's locale and takes the result for UTF-8. In any other, "±" would arrive as
/// "1".
void DecodeKeysAsUtf8()
{
    const locale_t locale = newlocale(LC_ALL_MASK, "", nullptr);
    if (!locale || std::string_view(nl_langinfo_l(CODESET, locale)) != "UTF-8")
        setenv("LC_ALL", "C.UTF-8", 1);
    if (locale)
        freelocale(locale);
}

} // namespace

void MainLoop::Start()
{
    // Never shut down: by the time that static objects are destroyed, some of JUCE's own have already gone.
    [[maybe_unused]] static const auto* const volatile toolkit = [] {
        DecodeKeysAsUtf8();
        return new juce::ScopedJuceInitialiser_GUI;
    }();
}

bool MainLoop::IsMainThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

void MainLoop::CheckMainThread(const char* operation)
{
    // Before the loop starts, as in a test without a window, every thread is as good as another.
    if (juce::MessageManager::getInstanceWithoutCreating() && !IsMainThread())
        BreakContract(std::string(operation) + " was called off the main thread");
}

void MainLoop::RunUntil(const std::function<bool()>& done)
{
    Start();
    for (;;) {
        if (passedOn)
            std::rethrow_exception(std::exchange(passedOn, nullptr));
        if (done())
            return;
        juce::dispatchNextMessageOnSystemQueue(DispatchBufferedDisplayEvents());
    }
}

void MainLoop::Post(std::function<void()> function)
{
    juce::MessageManager::callAsync([function = std::move(function)] {
        try {
            function();
        } catch (...) {
            PassOn();
        }
    });
}

void MainLoop::CallGuarded(DLooper* looper, const std::function<void()>& function)
{
    const DNodeRef owner(looper);
    try {
        function();
    } catch (const DException& error) {
        DException::Log(error);
        // What a window does not deal with may still be the application's to deal with.
        for (DLooper* next = owner.Get<DLooper>(); next; next = next->FindAncestor<DLooper>())
            if (next->HandleException(error))
                return;
        PassOn();
    } catch (...) {
        DException::Report(DException(kUnknownErrorText));
        PassOn();
    }
}

/// All sources beat together, so that an idle program wakes 30 times a second however many there are.
class DTickTimer::Source : public std::enable_shared_from_this<Source> {
public:
    explicit Source(std::function<void()> tick) : mTick(std::move(tick)) { Clock::Get().Add(this); }

    void Stop()
    {
        mStopped = true;
        Clock::Get().Remove(this);
    }

private:
    class Clock : private juce::Timer {
    public:
        static Clock& Get()
        {
            static auto* const clock = new Clock;
            return *clock;
        }

        void Add(Source* source)
        {
            mSources.push_back(source);
            if (!isTimerRunning())
                startTimerHz(kTicksPerSecond);
        }

        void Remove(Source* source)
        {
            std::erase(mSources, source);
            if (mSources.empty())
                stopTimer();
        }

    private:
        void timerCallback() override
        {
            for (Source* source : mSources)
                source->RequestTick();
        }

        std::vector<Source*> mSources;
    };

    // The tick runs as a message of its own, because a modal loop inside a timer callback holds up every other timer.
    void RequestTick()
    {
        if (!std::exchange(mTicking, true))
            MainLoop::Post([self = shared_from_this()] { self->Tick(); });
    }

    void Tick()
    {
        const juce::ScopedValueSetter ticking(mTicking, true, false);
        if (!mStopped)
            mTick();
    }

    const std::function<void()> mTick;
    bool mTicking = false;
    bool mStopped = false;
};

DTickTimer::DTickTimer(std::function<void()> tick)
{
    MainLoop::Start();
    mSource = std::make_shared<Source>(std::move(tick));
}

DTickTimer::~DTickTimer()
{
    mSource->Stop();
}

} // namespace marrowfen
