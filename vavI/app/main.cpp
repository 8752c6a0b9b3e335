#include "app/AudioThreadLog.h"
#include "app/DInstanceLock.h"
#include "app/DLaunchError.h"
#include "app/DPivaneApp.h"
#include "engine/device/DJackLibrary.h"
#include "foundation/AudioThreadRules.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/DPreferences.h"
#include "windowing/MainLoop.h"
#include "windowing/dialogs/DMessageDialog.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#if defined(FRETGROVE_AUDIO_THREAD_CHECKS) && !defined(FRETGROVE_SANITIZER_OWNS_THE_HEAP)

// Here, and not in a library, so that no test program that has a replacement of its own links this one. The
// library's other forms of new, and every delete, come down to malloc and free as this one does.
void* operator new(size_t size)
{
    marrowfen::AudioThreadRules::Check(marrowfen::AudioThreadRules::Breach::Allocation);
    if (void* memory = std::malloc(size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

#endif

using namespace marrowfen;

namespace {

constexpr int kHeapGrowthBytes = 64 << 20;

/// The C library gives each further thread a heap of its own, which it grows by a system call for each new stretch:
/// opening a long song had the song loader spend a fifth of its time growing its heap. One heap that grows in long
/// steps costs the threads that allocate a shared lock instead; the audio thread is not among them in steady playback.
void ShareOneHeap()
{
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, kHeapGrowthBytes);
}

/// Absolute, since they may be handed to an instance that was started in another folder.
std::vector<std::string> FilesToOpen(int argc, char* argv[])
{
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i)
        if (*argv[i] != '\0')
            paths.push_back(std::filesystem::absolute(argv[i]).string());
    return paths;
}

int Fail(const std::string& title, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    if (MainLoop::HasDisplay())
        DMessageDialog(DMessageType::Error, title, text).ShowBlocking(nullptr);
    return EXIT_FAILURE;
}

void Run(const std::vector<std::string>& files)
{
    const DInstanceLock lock(GetTempFolder());
    if (lock.IsHeldByAnother()) {
        if (files.empty() || !lock.HandOver(files))
            throw DLaunchError(kProductName, "Fretgrove is already running.");
        return;
    }
    if (!MainLoop::HasDisplay())
        throw DLaunchError(kProductName, "There is no display to open the window on.");

    DPivaneApp application;
    application.ReceiveDocumentsFrom(lock);
    application.EndWithTheProcess();
    application.OpenDocuments(files);
    application.Run();
}

} // namespace

int main(int argc, char* argv[])
{
    ShareOneHeap();
    DJackLibrary::ChooseAtStart(argv);
    LogAudioThreadBreaches();
    PreferencesStartup();
    MainLoop::Start();
    try {
        DPreferences::Create();
        Run(FilesToOpen(argc, argv));
        return EXIT_SUCCESS;
    } catch (const DLaunchError& error) {
        return Fail(error.Title(), error.Message());
    } catch (...) {
        return Fail("Fretgrove Error", DException::FromCurrent().Message() +
                                           "\n\nFretgrove has to quit. If a song was open, you can recover it when "
                                           "you start Fretgrove again.");
    }
}
