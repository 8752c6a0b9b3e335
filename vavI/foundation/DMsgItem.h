#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace marrowfen {

/// The declared kind of a message item. Only Float, Int64 and String items go into meta text.
enum class ItemTag : int32_t {
    Float = 1,
    Int32 = 2,
    Int64 = 3,
    String = 4,
    Color = 5,
    Point = 6,
    Rect = 7,
    Node = 9,
    RiffBrick = 10,
    Window = 11,
    Riff = 12,
    Message = 13,
    Function = 14,
    Object = 15,
};

/// One value in a message. DMessage's setters and getters hide these from most code.
class DMsgItem {
public:
    virtual ~DMsgItem() = default;
    virtual std::unique_ptr<DMsgItem> Clone() const = 0;

    ItemTag Tag() const { return mTag; }

    /// The value, or null when the item holds another type.
    template <class T>
    const T* As() const;

protected:
    explicit DMsgItem(ItemTag tag) : mTag(tag) {}

private:
    ItemTag mTag;
};

template <class T>
class DMsgTemplateItem final : public DMsgItem {
public:
    DMsgTemplateItem(ItemTag tag, T value) : DMsgItem(tag), mValue(std::move(value)) {}

    std::unique_ptr<DMsgItem> Clone() const override { return std::make_unique<DMsgTemplateItem>(Tag(), mValue); }
    const T& Value() const { return mValue; }

private:
    T mValue;
};

template <class T>
const T* DMsgItem::As() const
{
    const auto* item = dynamic_cast<const DMsgTemplateItem<T>*>(this);
    return item ? &item->Value() : nullptr;
}

} // namespace marrowfen
