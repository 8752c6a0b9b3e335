#pragma once

#include "foundation/DException.h"

#include <string>
#include <utility>

namespace marrowfen {

/// A reason why the program cannot start, in words meant for the user: main shows them as they stand.
class DLaunchError : public DException {
public:
    DLaunchError(std::string title, std::string text) : DException(std::move(text)), mTitle(std::move(title)) {}

    const std::string& Title() const { return mTitle; }

private:
    std::string mTitle;
};

} // namespace marrowfen
