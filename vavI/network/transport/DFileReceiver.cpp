/*
 * Writes a file that arrives in pieces to a replacement path, and has it take its own name at the
 * end. The constructor checks the name before anything touches the disk, Append adds the pieces in
 * the order of the calls, and Commit finishes. No Append may follow Commit, which lets go of the
 * stream.
 */
#include "network/transport/DFileReceiver.h"

#include "foundation/DException.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "network/NetworkMessages.h"

#include <algorithm>
#include <cerrno>

namespace marrowfen {

namespace {

constexpr int64_t kLargestFile = int64_t{1} << 31;

/// Also makes the folder that the file goes into.
std::string PreparePath(const std::string& rootFolder, const std::string& name)
{
    if (rootFolder.empty() || !DFileReceiver::IsFileName(name))
        throw DException(EPERM, "The server sent a file that does not belong here: " + name);
    DPath::CreateFolder(FolderOf(rootFolder + name));
    // Joined as they stand, so the root folder must end with a slash.
    return rootFolder + name;
}

} // namespace

// Each member is made from the one before it, so their order in the class matters.
DFileReceiver::DFileReceiver(const std::string& rootFolder, DMessagePtr header)
    : mHeader(std::move(header)),
      mPath(PreparePath(rootFolder, mHeader->StringOr(kKeyFileName))),
      mReplacement(mPath),
      mFile(DFileStream::Create(mReplacement.Path(), StreamMode::Write))
{
}

bool DFileReceiver::IsFileName(const std::string& name)
{
    const DStringList components = Split(name, '/');
    return !name.empty() && std::all_of(components.begin(), components.end(), IsPathComponent);
}

void DFileReceiver::Append(std::string_view data)
{
    // Checked before the write; a total of exactly 2147483648 bytes still passes.
    if (mFile->GetLength() + std::ssize(data) > kLargestFile)
        throw DException(EFBIG, "The server sent a file that is too large: " + mPath);
    mFile->Write(data.data(), std::ssize(data));
}

void DFileReceiver::Commit()
{
    // The stream is closed before the file takes its name.
    mFile.reset();
    if (!mReplacement.Commit())
        throw DException(EIO, "Could not keep the file " + mPath);
}

} // namespace marrowfen
