/*
 * Turns face names and em sizes into JUCE fonts and keeps the fonts that the process has
 * activated. DFont::SetupStyle asks MakeFont, which asks the one FaceRegistry for a typeface and
 * its height ratio, then caches the finished style in the font. Activating a font empties the
 * registry's name cache, so names are looked up afresh. The registry guards its state with a
 * mutex; a DFont has no lock, though its const SetupStyle changes it.
 */
#include "windowing/graphics/DFont.h"

#include "foundation/DException.h"
#include "foundation/files/DStream.h"
#include "foundation/files/FileHelpers.h"
#include "windowing/DPlatformString.h"
#include "windowing/graphics/Graphics.juce.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <optional>

namespace marrowfen {

namespace {

constexpr float kLineHeightPerSize = 1.3f;

// A font with ascender 1900, descender -500 and 2048 units per em has a ratio of 2400 / 2048,
// about 1.17. Text of em size 10 then needs a JUCE height of about 11.72.
struct Face {
    juce::Typeface::Ptr typeface;
    /// JUCE sizes a font by ascent plus descent, and we size it by the em.
    float heightPerEm = 1.0f;
};

struct FaceAlias {
    const char* name;
    const char* family;
    const char* style;
    /// For the installed font, whose file we never see.
    float heightPerEm;
};

/// The first is the default face.
constexpr FaceAlias kAliases[] = {
    {"ZiduMedium", "Roboto Condensed", "Medium", 2400.0f / 2048},
    {"ZiduBold", "Roboto Condensed", "Regular", 2400.0f / 2048},
    {"Dialog", "Inter", "Regular", 3408.0f / 2816},
    {"DialogMedium", "Inter", "Medium", 3408.0f / 2816},
};

// FreeType is used just to measure the face, while JUCE makes its own typeface from the same
// bytes. Data that is not a scalable font, or has no usable metrics, gives an empty result.
std::optional<Face> ReadFace(const std::vector<unsigned char>& bytes)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return std::nullopt;

    std::optional<Face> result;
    FT_Face face = nullptr;
    // FreeType reads from the caller's buffer without copying it, so the bytes must stay alive
    // until the library is closed. The test on units_per_EM also keeps the division below from
    // dividing by zero.
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0 &&
        FT_IS_SCALABLE(face) && face->units_per_EM > 0 && face->ascender > face->descender)
        result = Face{juce::Typeface::createSystemTypefaceFor(bytes.data(), bytes.size()),
                      static_cast<float>(face->ascender - face->descender) / face->units_per_EM};
    // Closing the library frees the face that was opened with it.
    FT_Done_FreeType(library);
    return result;
}

/// The activated fonts, and the face that each name has come to mean.
class FaceRegistry {
public:
    static FaceRegistry& Get()
    {
        static FaceRegistry registry;
        return registry;
    }

    void Activate(const std::vector<unsigned char>& bytes)
    {
        const std::scoped_lock lock(mMutex);
        ++mActivationCount;
        if (auto face = ReadFace(bytes))
            mActivated.push_back(*face);
        // A name that fell back to another face may match the new font, so cached answers are
        // dropped.
        mResolved.clear();
    }

    int ActivationCount()
    {
        const std::scoped_lock lock(mMutex);
        return mActivationCount;
    }

    // Returns a copy, because a reference into the map would outlive the lock and could be cleared
    // by Activate.
    Face Find(const std::string& name)
    {
        const std::scoped_lock lock(mMutex);
        auto [entry, isNew] = mResolved.try_emplace(name);
        if (isNew)
            entry->second = Resolve(name);
        return entry->second;
    }

private:
    // Runs with the mutex held by Find. An activated font of that name wins, then the alias table,
    // then the default alias, and last whatever JUCE uses by default, scaled by the default
    // alias's ratio.
    Face Resolve(const std::string& name) const
    {
        if (auto face = FindActivated(ToJuce(name)))
            return *face;
        for (const FaceAlias& alias : kAliases)
            if (name == alias.name)
                if (auto face = FindAliased(alias))
                    return *face;
        if (auto face = FindAliased(kAliases[0]))
            return *face;
        return {juce::Font().getTypefacePtr(), kAliases[0].heightPerEm};
    }

    std::optional<Face> FindActivated(const juce::String& fullName) const
    {
        for (const Face& face : mActivated) {
            const juce::String& family = face.typeface->getName();
            const juce::String& style = face.typeface->getStyle();
            // "Inter Medium" needs family and style to match, while plain "Inter" finds the
            // Regular style alone. Of several matches the first activated wins.
            if (fullName == family + " " + style || (fullName == family && style == "Regular"))
                return face;
        }
        return std::nullopt;
    }

    std::optional<Face> FindAliased(const FaceAlias& alias) const
    {
        if (auto face = FindActivated(juce::String(alias.family) + " " + alias.style))
            return face;
        // JUCE would quietly substitute another typeface for a missing one, so the style is looked
        // up before it is asked for.
        if (!juce::Font::findAllTypefaceStyles(alias.family).contains(alias.style))
            return std::nullopt;
        return Face{juce::Font(alias.family, alias.style, 1.0f).getTypefacePtr(), alias.heightPerEm};
    }

    std::mutex mMutex;
    int mActivationCount = 0;
    std::vector<Face> mActivated;
    std::map<std::string, Face> mResolved;
};

} // namespace

juce::String ToJuce(const std::string& text)
{
    std::string valid;
    DPlatformString::FromString(text).ToStdString(valid);
    // The text is read up to its first null character, so anything behind one is lost.
    return juce::String::fromUTF8(valid.c_str());
}

juce::Font MakeFont(const std::string& faceName, float emSize)
{
    const Face face = FaceRegistry::Get().Find(faceName);
    juce::Font font = face.typeface ? juce::Font(face.typeface) : juce::Font();
    font.setHeight(emSize * face.heightPerEm);
    return font;
}

DFont::DFont(const DFont& other)
{
    *this = other;
}

// SetStyle drops the cached style even if the flags are equal. mUsed is not copied, so each font
// reports a line height after its own first use.
DFont& DFont::operator=(const DFont& other)
{
    SetFace(other.mFace);
    SetSize(other.mSize);
    SetStyle(other.mBold, other.mItalic, other.mUnderline);
    return *this;
}

void DFont::SetFace(const std::string& face)
{
    if (face != mFace)
        mStyle.reset();
    mFace = face;
}

void DFont::SetSize(float size)
{
    // The cached style needs no reset, because SetupStyle compares its device size with the one
    // asked for.
    mSize = size;
}

void DFont::SetStyle(bool bold, bool italic, bool underline)
{
    mBold = bold;
    mItalic = italic;
    mUnderline = underline;
    mStyle.reset();
}

float DFont::LineHeight() const
{
    return mUsed ? mSize * kLineHeightPerSize : 0.0f;
}

// The reference holds until the style is rebuilt, which a setter or a call with another device
// size brings about. Drawing one font by turns at two scales rebuilds it each time.
const DTextStyle& DFont::SetupStyle(float deviceSize) const
{
    if (deviceSize == 0)
        deviceSize = mSize;
    if (!mStyle || mStyle->deviceSize != deviceSize) {
        juce::Font font = MakeFont(mFace, deviceSize);
        if (mBold || mItalic)
            font.setStyleFlags((mBold ? juce::Font::bold : 0) | (mItalic ? juce::Font::italic : 0));
        // This has to follow setStyleFlags, which sets the underline from its flags too and would
        // clear it.
        font.setUnderline(mUnderline);
        mStyle = std::make_shared<DTextStyle>(DTextStyle{font, deviceSize});
    }
    mUsed = true;
    return *mStyle;
}

void ActivateFontFromResource(const std::string& path)
{
    const auto stream = OpenStream(path);
    if (!stream)
        throw DException("The font " + path + " is missing.");
    std::vector<unsigned char> bytes(static_cast<size_t>(std::max<int64_t>(stream->GetLength(), 0)));
    const int64_t count = stream->Read(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Cut to what was really read, so that no padding zeros reach the font parser. An empty result
    // is still passed on and counted.
    bytes.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));
    FaceRegistry::Get().Activate(bytes);
}

int ActivatedFontCount()
{
    return FaceRegistry::Get().ActivationCount();
}

} // namespace marrowfen
