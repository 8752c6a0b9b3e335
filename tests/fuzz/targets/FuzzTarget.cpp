/*
 * Backs the checks and scratch files that the targets share. A failed check prints its promise and
 * aborts, and a scratch folder is removed with the object that made it, so streams on its files
 * should end first.
 */
#include "fuzz/targets/FuzzTarget.h"

#include "support/TestEnvironment.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace marrowfen::fuzz {

void Require(bool holds, const char* promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "Broken promise: %s\n", promise);
    std::abort();
}

void RequireFinite(std::span<const float> samples)
{
    for (const float sample : samples)
        Require(std::isfinite(sample), "every sample that is played is a number");
}

ScratchFolder::ScratchFolder() : mPath(test::MakeScratchFolder() + '/') {}

ScratchFolder::~ScratchFolder()
{
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::string ScratchFolder::Write(const std::string& name, std::string_view bytes) const
{
    test::WriteFile(mPath + name, bytes);
    return mPath + name;
}

void ScratchFolder::RequireAllInside(const std::string& subfolder) const
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mPath)) {
        Require(!entry.is_symlink(), "no link is made");
        // The paths are compared as text, so the subfolder needs its trailing slash: with "work"
        // alone, "workshop/a" would pass.
        Require(entry.is_directory() || entry.path().string().starts_with(mPath + subfolder),
                "files stay in the folder that they are meant for");
    }
}

} // namespace marrowfen::fuzz
