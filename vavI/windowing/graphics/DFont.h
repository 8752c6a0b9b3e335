#pragma once

#include <memory>
#include <string>

namespace marrowfen {

struct DTextStyle;

/// A face, an em size in logical units and three style flags. A face that cannot be found is drawn in the default one.
class DFont {
public:
    DFont() = default;
    /// A copy starts without a style of its own.
    DFont(const DFont& other);
    DFont& operator=(const DFont& other);

    void SetFace(const std::string& face);
    void SetSize(float size);
    void SetStyle(bool bold, bool italic, bool underline);
    const std::string& Face() const { return mFace; }
    float Size() const { return mSize; }

    /// 1.3 times the size, or 0 until the font has been used to draw or measure.
    float LineHeight() const;

    /// The text style at a size in device pixels (0: the font's own size). It is kept until something changes.
    const DTextStyle& SetupStyle(float deviceSize) const;

private:
    std::string mFace = "ZiduMedium";
    float mSize = 10.0f;
    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    mutable std::shared_ptr<const DTextStyle> mStyle;
    mutable bool mUsed = false;
};

/// Makes the font in a file or archive entry available to this process. Throws when the path cannot be read.
void ActivateFontFromResource(const std::string& path);
/// How many files have been handed to `ActivateFontFromResource`, fonts or not.
int ActivatedFontCount();

} // namespace marrowfen
