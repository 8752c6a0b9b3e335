#pragma once

#include "foundation/DMessage.h"
#include "foundation/files/DFileStream.h"
#include "foundation/files/DReplacementFile.h"

namespace marrowfen {

/// One file on its way from the server. It appears under its name only when it is whole.
/// Every failure throws a DException.
class DFileReceiver {
public:
    /// Refuses a name that leaves the root folder, and every name when there is no root folder.
    DFileReceiver(const std::string& rootFolder, DMessagePtr header);

    /// Whether a name from the wire leads to a file inside the root folder.
    static bool IsFileName(const std::string& name);

    void Append(std::string_view data);
    void Commit();

    const std::string& Path() const { return mPath; }
    const DMessagePtr& Header() const { return mHeader; }

private:
    const DMessagePtr mHeader;
    const std::string mPath;
    DReplacementFile mReplacement;
    std::unique_ptr<DFileStream> mFile;
};

} // namespace marrowfen
