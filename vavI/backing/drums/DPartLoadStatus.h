#pragma once

#include <string>

namespace marrowfen {

class DNode;

/// Shows in the application's status line, for as long as it lives, that a part is being loaded. It shows nothing
/// while a collaboration session is reporting work of its own.
class [[nodiscard]] DPartLoadStatus {
public:
    /// The application is found from `sender`.
    DPartLoadStatus(const DNode& sender, const std::string& partName);
    DPartLoadStatus(const DPartLoadStatus&) = delete;
    DPartLoadStatus& operator=(const DPartLoadStatus&) = delete;
    ~DPartLoadStatus();

    /// Also keeps the main window busy, unless a song that is being loaded does so already.
    void HoldWindow();

private:
    // Found once, so that it is told of the end even if the sender leaves the tree meanwhile. Null while nothing shows.
    DNode* mApplication = nullptr;
    bool mHoldsWindow = false;
};

} // namespace marrowfen
