/*
 * Loads bitmaps from files, archive entries, local URLs, streams and raw bytes, and lets several
 * holders share one picture. These routes end in LoadFromData, which tries the decoders in turn
 * and gives the first result to Adopt as a new image. The pixels sit behind a shared pointer, so a
 * reference shows the same picture until one side loads another. A plain file that cannot be used
 * makes Load throw, while an archive entry that yields no stream or no picture leaves the bitmap
 * empty.
 */
#include "windowing/graphics/DBitmap.h"

#include "foundation/DException.h"
#include "foundation/StringUtilities.h"
#include "foundation/files/DArchiveStream.h"
#include "foundation/files/DPath.h"
#include "foundation/files/PathNames.h"
#include "windowing/graphics/Graphics.juce.h"
#include "windowing/graphics/ImageDecoders.h"

namespace marrowfen {

namespace {

// The skin's pictures are decoded while the window opens, so pixels are written in place rather than one call each.
juce::Image ImageOf(const DDecodedImage& decoded)
{
    // The memory starts uncleared, which is fine because the loops below write every pixel.
    juce::Image image(juce::Image::ARGB, decoded.width, decoded.height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::writeOnly);
    auto pixel = decoded.pixels.begin();
    for (int y = 0; y < decoded.height; ++y)
        for (int x = 0; x < decoded.width; ++x, ++pixel) {
            auto* target = reinterpret_cast<juce::PixelARGB*>(data.getPixelPointer(x, y));
            target->setARGB(pixel->alpha, pixel->red, pixel->green, pixel->blue);
            // JUCE keeps ARGB pixels premultiplied, so a red of 200 at alpha 0 is stored as 0.
            target->premultiply();
        }
    return image;
}

bool IsKnownFormat(const juce::MemoryBlock& bytes)
{
    const std::string_view start(bytes.begin(), bytes.getSize());
    return start.starts_with("\x89PNG") || start.starts_with("\xFF\xD8") || start.starts_with("BM");
}

// Reads the pixels as ARGB without checking, so the caller must test the format first.
bool IsOpaque(const juce::Image& image)
{
    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(x, y))->getAlpha() != 0xFF)
                return false;
    return true;
}

bool ReadWholeFile(const std::string& path, juce::MemoryBlock& bytes)
{
    return DPath::IsFile(path) &&
           juce::File::getCurrentWorkingDirectory().getChildFile(ToJuce(path)).loadFileAsData(bytes);
}

} // namespace

DBitmap::DBitmap(const std::string& path)
{
    Load(path);
}

int DBitmap::Width() const
{
    return mImage ? mImage->pixels.getWidth() : 0;
}

int DBitmap::Height() const
{
    return mImage ? mImage->pixels.getHeight() : 0;
}

void DBitmap::Clear()
{
    // A referenced image stays in place here; the loading methods let go of it through Adopt.
    if (!mShared)
        mImage.reset();
}

void DBitmap::Adopt(std::shared_ptr<DPlatformImage> image)
{
    mImage = std::move(image);
    mShared = false;
}

void DBitmap::Load(const std::string& path)
{
    Adopt(nullptr);
    // Unless SplitArchivePath accepts it, a path that '?' splits counts as an archive path just
    // when no file has that very name.
    if (SplitArchivePath(path) || (Tokenize(path, '?').size() > 1 && !DPath::IsFile(path))) {
        if (const auto stream = DArchiveStream::OpenPath(path))
            LoadFromStream(*stream);
        return;
    }

    juce::MemoryBlock bytes;
    if (!ReadWholeFile(path, bytes))
        throw DException("DBitmap::Load failed while opening a file");
    if (!IsKnownFormat(bytes))
        throw DException("DBitmap::Load failed while getting a proper importer");
    LoadFromData(bytes.getData(), bytes.getSize());
    // The leading bytes can match a known format while every decoder still refuses the rest.
    if (!IsValid())
        throw DException("DBitmap::Load failed while creating CGImage");
}

void DBitmap::LoadFromURL(const std::string& url)
{
    Adopt(nullptr);
    const juce::URL address(ToJuce(url));
    juce::MemoryBlock bytes;
    if (address.isLocalFile() && ReadWholeFile(address.getLocalFile().getFullPathName().toStdString(), bytes))
        LoadFromData(bytes.getData(), bytes.getSize());
}

void DBitmap::LoadFromData(const void* bytes, size_t length)
{
    Adopt(nullptr);
    for (const auto decode : {DecodePng, DecodeJpeg, DecodeBmp})
        if (const auto decoded = decode({static_cast<const uint8_t*>(bytes), length}))
            return Adopt(std::make_shared<DPlatformImage>(DPlatformImage{ImageOf(*decoded)}));
}

void DBitmap::LoadFromStream(DStream& stream)
{
    try {
        const int64_t length = stream.GetLength();
        if (length <= 0)
            return;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        // After a short read just the bytes that arrived are decoded, and a negative count becomes
        // 0.
        LoadFromData(bytes.data(), static_cast<size_t>(std::max<int64_t>(stream.Read(bytes.data(), length), 0)));
    } catch (const DException& error) {
        DException::Log(error);
        Adopt(nullptr);
    }
}

void DBitmap::Reference(const DBitmap& other)
{
    if (!other.IsValid() || &other == this)
        return;
    // Both bitmaps now hold one image. If the other loads again, Adopt gives it a new pointer and
    // this one keeps the old picture.
    mImage = other.mImage;
    mShared = true;
}

void DBitmap::CreateLayer(const std::shared_ptr<DGraphicsContext>&)
{
    // The flag sits in the shared image, so the pixel scan runs once however many bitmaps refer to
    // it.
    if (!mImage || std::exchange(mImage->settled, true))
        return;
    if (mImage->pixels.getFormat() == juce::Image::ARGB && IsOpaque(mImage->pixels))
        mImage->pixels = mImage->pixels.convertedToFormat(juce::Image::RGB);
}

} // namespace marrowfen
