#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace marrowfen {

class DGraphicsContext;
class DStream;
struct DPlatformImage;

/// An image decoded from PNG, JPEG or BMP. Needs no display. One thread at a time.
class DBitmap {
public:
    DBitmap() = default;
    explicit DBitmap(const std::string& path);
    DBitmap(const DBitmap&) = delete;
    DBitmap& operator=(const DBitmap&) = delete;
    virtual ~DBitmap() = default;

    bool IsValid() const { return mImage != nullptr; }
    /// In pixels.
    int Width() const;
    int Height() const;
    const DPlatformImage* GetImage() const { return mImage.get(); }

    /// Lets go of the image, unless it is only shared.
    void Clear();
    /// Lets go of a shared image too.
    void Reset() { Adopt(nullptr); }

    /// Throws when a file cannot be loaded. An archive entry that cannot be loaded only leaves no image.
    void Load(const std::string& path);
    /// These three never throw: test `IsValid`. The address must be a "file:" one; an empty stream changes nothing.
    void LoadFromURL(const std::string& url);
    void LoadFromData(const void* bytes, size_t length);
    void LoadFromStream(DStream& stream);

    /// Shows the other's pixels without copying them; either bitmap may go first. An empty bitmap is ignored.
    void Reference(const DBitmap& other);

    /// Readies the image for being drawn often, by finding out once whether it can be copied instead of blended.
    void CreateLayer(const std::shared_ptr<DGraphicsContext>& context);

protected:
    void Adopt(std::shared_ptr<DPlatformImage> image);

private:
    std::shared_ptr<DPlatformImage> mImage;
    bool mShared = false;
};

} // namespace marrowfen
