#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace marrowfen {

/// A text that can be handed over as UTF-8, which is what the platform speaks, or read as UTF-16 units.
/// Whatever is not valid in either form becomes '#'.
class DPlatformString {
public:
    static DPlatformString FromString(const std::string& text);
    static DPlatformString FromCString(const char* text);
    static DPlatformString FromUTF16(const char16_t* units, size_t count);

    DPlatformString& Append(const DPlatformString& other);
    /// In UTF-16 units.
    int Length() const { return static_cast<int>(mUnits.size()); }
    /// 0 outside the text.
    char16_t CharAt(int index) const;

    /// With a terminator; null for an empty text.
    std::unique_ptr<char[]> ToUTF8() const;
    const std::u16string& ToUTF16() const { return mUnits; }
    void ToStdString(std::string& text) const;

private:
    std::u16string mUnits;
};

} // namespace marrowfen
