#pragma once

#include <string>

namespace marrowfen::test {

/// A small file system over the temp folder, which the work folder is in, or over another folder. It is seen by the
/// thread that makes it and by the threads and processes that are started after, and by nothing else. Throws where the
/// user may not mount one.
class SmallDisk {
public:
    SmallDisk();
    explicit SmallDisk(std::string folder);
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk();

    const std::string& Folder() const { return mFolder; }
    void Fill() const;
    void MakeRoom() const;

private:
    const std::string mFolder;
};

} // namespace marrowfen::test
