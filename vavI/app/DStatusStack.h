#pragma once

#include "foundation/DStringNode.h"

#include <mutex>
#include <string>
#include <vector>

namespace marrowfen {

/// The status line. An operation pushes its text and pops it when it is done, which brings back the text of the
/// operation around it. Any thread may use it.
class DStatusStack {
public:
    /// Holds the newest text.
    DStringNode& Node() { return mNode; }

    void Push(const std::string& text);
    void Pop();
    void Clear();

private:
    std::mutex mMutex;
    std::vector<std::string> mTexts;
    DStringNode mNode{"status", "STARTING UP..."};
};

} // namespace marrowfen
