#pragma once

#include "foundation/DException.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/resource.h>

namespace marrowfen::test {

using Paths = std::vector<std::string>;

class FileTest : public testing::Test {
protected:
    /// Writes a file into the scratch folder and returns its path.
    std::string Put(const std::string& name, std::string_view bytes = "x") const
    {
        WriteFile(mFolder + name, bytes);
        return mFolder + name;
    }

    /// Every file below a folder of the scratch folder, hidden ones too.
    std::set<std::string> FilesIn(const std::string& name = "") const
    {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder + name))
            if (!entry.is_directory())
                files.insert(entry.path().lexically_relative(mFolder + name));
        return files;
    }

    CommandResult Shell(const std::string& command) const { return RunCommand("cd '" + mFolder + "' && " + command); }

    const std::string mFolder = MakeScratchFolder() + "/";
};

/// While it lives, the system refuses to let any file grow past a size.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mOldLimit);
        const rlimit limit{bytes, mOldLimit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &mOldLimit);
        std::signal(SIGXFSZ, mOldHandler);
    }

private:
    void (*const mOldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit mOldLimit{};
};

/// The text of the DException that an action throws, or "".
template <class Action>
std::string ErrorOf(Action action)
{
    try {
        action();
        return {};
    } catch (const DException& error) {
        return error.Message();
    }
}

/// Bytes that are never zero and do not repeat soon, so that a misplaced one shows.
inline std::string Noise(size_t count, uint32_t seed = 1)
{
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525 + 1013904223;
        byte = static_cast<char>((seed >> 16) % 255 + 1);
    }
    return bytes;
}

template <class Stream>
std::string Take(Stream& stream, int64_t count)
{
    std::string bytes(count, '\0');
    bytes.resize(stream.Read(bytes.data(), count));
    return bytes;
}

} // namespace marrowfen::test
