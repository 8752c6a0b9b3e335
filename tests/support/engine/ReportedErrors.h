#pragma once

#include "foundation/DException.h"
#include "foundation/DLock.h"

#include <vector>

namespace marrowfen::test {

/// Collects the texts of the errors that are reported to the user while it lives.
class ReportedErrors {
public:
    ReportedErrors()
    {
        DException::SetReporter([this](const std::string&, const std::string& text) {
            const DScopedLock lock(mLock);
            mTexts.push_back(text);
        });
    }
    ~ReportedErrors() { DException::SetReporter(nullptr); }

    std::vector<std::string> Texts() const
    {
        const DScopedLock lock(mLock);
        return mTexts;
    }

private:
    mutable DLock mLock;
    std::vector<std::string> mTexts;
};

} // namespace marrowfen::test
