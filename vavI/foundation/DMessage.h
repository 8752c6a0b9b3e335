#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/DMsgItem.h"
#include "foundation/DNodeRef.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Geometry.h"

namespace marrowfen {

class DMessage;
using DMessagePtr = std::shared_ptr<DMessage>;

/// A code and a dictionary of typed items, or, in the small form, a code and one named value held inline.
///
///     SendMessage(riff, MakeMessage(kMsgRename, {{"title", title}, {"slot", 3}, {"layer", layerBay}}));
///     const int32_t slot = message->Int32Or("slot", 0);
///     if (const auto title = message->FindString("title")) ...
///     auto* layer = message->GetNode<DRiffLayerBay>("layer");
///
/// A message has no lock: fill it, send it, and from then on only read it.
class DMessage {
public:
    using ItemMap = std::map<std::string, std::unique_ptr<DMsgItem>, std::less<>>;

    /// Which inline value a small message means.
    enum class SmallKind : int32_t { None = 0, Float = 1, Int32 = 2, Int64 = 3, String = 4 };

    explicit DMessage(int32_t what = kMsgData, bool small = false) : mWhat(what), mSmall(small) {}
    DMessage(const DMessage& other);
    DMessage& operator=(const DMessage&) = delete;
    ~DMessage();

    int32_t What() const { return mWhat; }
    void SetWhat(int32_t what) { mWhat = what; }

    // Setting items. Each replaces whatever is under its key.

    void SetFloat(std::string_view key, float value);
    /// Meta text leaves these out: what is saved or goes to a peer needs SetInt64.
    void SetInt32(std::string_view key, int32_t value);
    void SetInt64(std::string_view key, int64_t value);
    void SetString(std::string_view key, std::string_view value);
    void SetColor(std::string_view key, DColor value);
    void SetPoint(std::string_view key, DPoint value);
    void SetRect(std::string_view key, DRect value);
    /// For any node: windows, riffs and views too. The node may be null, and may die before the message is read.
    void SetNode(std::string_view key, const DNode* node, ItemTag tag = ItemTag::Node);
    void SetMessage(std::string_view key, DMessagePtr message);
    /// Any other copyable value, such as a list or a shared pointer. Read it with FindObject of the very same type.
    template <class T>
    void SetObject(std::string_view key, T value)
    {
        SetItem(key, std::make_unique<DMsgTemplateItem<T>>(ItemTag::Object, std::move(value)));
    }
    void SetItem(std::string_view key, std::unique_ptr<DMsgItem> item);

    // Reading numbers and strings, in three forms. A small message answers only to its small name. Number items
    // convert into each other (a 64-bit one read as 32 bits gives its low bits); any other type is "not found".

    std::optional<float> FindFloat(std::string_view name) const;
    std::optional<int32_t> FindInt32(std::string_view name) const;
    std::optional<int64_t> FindInt64(std::string_view name) const;
    std::optional<std::string> FindString(std::string_view name) const;
    /// The small normal, or the float under name + ".normal".
    std::optional<float> FindNormal(std::string_view name) const;

    float FloatOr(std::string_view name, float fallback) const { return FindFloat(name).value_or(fallback); }
    int32_t Int32Or(std::string_view name, int32_t fallback) const { return FindInt32(name).value_or(fallback); }
    int64_t Int64Or(std::string_view name, int64_t fallback) const { return FindInt64(name).value_or(fallback); }
    std::string StringOr(std::string_view name, std::string_view fallback = {}) const;

    /// These leave the value as it was when they answer false.
    bool GetFloat(std::string_view name, float& value) const;
    bool GetInt32(std::string_view name, int32_t& value) const;
    bool GetInt64(std::string_view name, int64_t& value) const;
    bool GetString(std::string_view name, std::string& value) const;
    bool GetNormal(std::string_view name, float& value) const;

    /// A string without copying it, for the audio thread. Null when there is none.
    const std::string* PeekString(std::string_view name) const;

    // Reading the other items, of small messages too.

    std::optional<DColor> FindColor(std::string_view key) const;
    std::optional<DPoint> FindPoint(std::string_view key) const;
    std::optional<DRect> FindRect(std::string_view key) const;
    /// Null when there is no such item.
    DMessagePtr GetMessage(std::string_view key) const;
    /// Null when there is no such item, or its node is null, has been destroyed or is not a T.
    template <class T = DNode>
    T* GetNode(std::string_view key) const
    {
        const DNodeRef* node = FindObject<DNodeRef>(key);
        return node ? node->Get<T>() : nullptr;
    }
    /// The item's value, which lives as long as the item. Null when there is none of that type.
    template <class T>
    const T* FindObject(std::string_view key) const
    {
        const DMsgItem* item = FindItem(key);
        return item ? item->As<T>() : nullptr;
    }
    const DMsgItem* FindItem(std::string_view key) const;

    // The dictionary as a whole.

    /// Whether the name is the small name or the key of an item.
    bool Has(std::string_view name) const;
    /// In byte order of the keys.
    const ItemMap& Items() const { return mItems; }
    /// A small message with a value counts as one item of every kind.
    int32_t CountItems(ItemTag tag) const;
    bool RemoveItem(std::string_view key);
    void ClearItems();
    /// Copies in the other's items, replacing those under the same keys.
    void MergeItems(const DMessage& other);
    void MergeFrom(const DMessagePtr& other);
    /// Moves saved state to another path: every key that begins with the components of the old prefix begins with the
    /// new one instead. True when a key changed.
    bool ReplaceKeyPrefix(std::string_view oldPrefix, std::string_view newPrefix);

    /// See DMetaText.
    std::string ToMetaText() const;

    // The small form. Every setter makes the message small.

    void SetSmallName(std::string_view name);
    void SetSmallFloat(float value);
    void SetSmallInt32(int32_t value);
    void SetSmallInt64(int64_t value);
    void SetSmallString(std::string_view value);
    void SetSmallNormal(float value);

    bool IsSmall() const { return mSmall; }
    const std::string& SmallName() const { return mInline.name; }

private:
    struct InlineValue {
        SmallKind kind = SmallKind::None;
        std::string name;
        int32_t int32 = 0;
        int64_t int64 = 0;
        float real = 0;
        float normal = 0;
        std::string text;
    };

    template <class T>
    std::optional<T> FindInline(std::string_view name, T value) const;
    void MakeSmall(SmallKind kind);

    int32_t mWhat;
    bool mSmall;
    InlineValue mInline;
    ItemMap mItems;
};

/// A key and a value in the list given to MakeMessage. Every integer (and bool) becomes a 64-bit item and every real a
/// float item, so that both survive meta text.
class DMessageEntry {
public:
    template <std::integral T>
    DMessageEntry(std::string_view key, T value) : DMessageEntry(key, Integer{static_cast<int64_t>(value)})
    {
    }
    template <std::floating_point T>
    DMessageEntry(std::string_view key, T value) : DMessageEntry(key, Real{static_cast<float>(value)})
    {
    }
    DMessageEntry(std::string_view key, std::string_view value);
    DMessageEntry(std::string_view key, DColor value);
    DMessageEntry(std::string_view key, DPoint value);
    DMessageEntry(std::string_view key, DRect value);
    DMessageEntry(std::string_view key, const DNode* value);
    DMessageEntry(std::string_view key, DMessagePtr value);

private:
    friend DMessagePtr MakeMessage(int32_t what, std::initializer_list<DMessageEntry> entries);

    struct Integer {
        int64_t value;
    };
    struct Real {
        float value;
    };
    DMessageEntry(std::string_view key, Integer integer);
    DMessageEntry(std::string_view key, Real real);

    std::string_view mKey;
    mutable std::unique_ptr<DMsgItem> mItem; // Moved out of the list, whose elements are const.
};

DMessagePtr MakeMessage(int32_t what = kMsgData, std::initializer_list<DMessageEntry> entries = {});

/// A kMsgCommand message with that command value, and any further items.
DMessagePtr MakeCommand(std::string_view command, std::initializer_list<DMessageEntry> entries = {});

} // namespace marrowfen
