/*
 * Keeps a message's values under text keys, as tagged items in a map or, in a small message, as an
 * inline value with a name. Setters wrap a value in an item that replaces what the key held. The
 * Find methods return an optional, and the Get methods built on them leave the caller's variable
 * alone when nothing is found. Once a message is small, its numbers and strings are read from the
 * inline value alone. MakeMessage and MakeCommand fill a new message from a list of entries.
 */
#include "foundation/DMessage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/StringUtilities.h"

namespace marrowfen {
namespace {

template <class T>
std::unique_ptr<DMsgItem> MakeItem(ItemTag tag, T value)
{
    return std::make_unique<DMsgTemplateItem<T>>(tag, std::move(value));
}

template <class T>
std::optional<T> CopyOf(const T* value)
{
    return value ? std::optional<T>(*value) : std::nullopt;
}

template <class T>
bool Assign(std::optional<T> found, T& value)
{
    if (found)
        value = std::move(*found);
    return found.has_value();
}

/// Cuts off the fraction. A file may hold any float at all, so one that doesn't fit gives the nearest integer that
/// does.
template <class Integer>
std::optional<Integer> Truncate(float real)
{
    using Limits = std::numeric_limits<Integer>;
    // Comparisons with NaN are false, so it would otherwise reach the cast, which is undefined for
    // it.
    if (std::isnan(real))
        return std::nullopt;
    // The limit itself must be caught: for int32_t, max() is 2147483647 but becomes 2147483648 as
    // a float, which no longer fits. The next float below, 2147483520, does fit and is cast. A
    // value of -2.7 gives -2.
    if (real >= static_cast<float>(Limits::max()))
        return Limits::max();
    return real <= static_cast<float>(Limits::min()) ? Limits::min() : static_cast<Integer>(real);
}

// Reads a number under whichever of the three numeric types it was stored, so writer and reader
// need not agree. An entry made from an Integer is tagged Int64, for example, and FindInt32 still
// finds it. Items of other types give nothing.
template <class Number>
std::optional<Number> NumberOf(const DMsgItem* item)
{
    if (!item)
        return std::nullopt;
    if (const float* real = item->As<float>()) {
        if constexpr (std::is_integral_v<Number>)
            return Truncate<Number>(*real);
        else
            return *real;
    }
    if (const int64_t* wide = item->As<int64_t>())
        return static_cast<Number>(*wide);
    if (const int32_t* narrow = item->As<int32_t>())
        return static_cast<Number>(*narrow);
    return std::nullopt;
}

// Compares whole components, not characters. With the old prefix "a.b" and the new one "x",
// "a.b.c" becomes "x.c" and "a.b" becomes "x", while "a.bc" stays as it is. A key with fewer
// components than the prefix is unchanged too, since the prefix is then not used up.
std::string WithPrefixReplaced(const std::string& key, const DStringList& oldPrefix, std::string_view newPrefix)
{
    const DStringList components = Tokenize(key, '.');
    const auto [unmatched, rest] =
        std::mismatch(oldPrefix.begin(), oldPrefix.end(), components.begin(), components.end());
    if (unmatched != oldPrefix.end())
        return key;
    std::string renamed(newPrefix);
    std::for_each(rest, components.end(), [&](const std::string& component) { renamed += '.' + component; });
    return renamed;
}

} // namespace

DMessage::DMessage(const DMessage& other) : mWhat(other.mWhat), mSmall(other.mSmall), mInline(other.mInline)
{
    MergeItems(other);
}

DMessage::~DMessage() = default;

// Casting const away is allowed because MakeItem creates the items non-const. The result of As is
// used unchecked, so the Float tag must stand only on items that hold a float.
void DMessage::SetFloat(std::string_view key, float value)
{
    // In place where it can be, so that the audio thread can fill a message again without allocating.
    if (const DMsgItem* item = FindItem(key); item && item->Tag() == ItemTag::Float)
        const_cast<float&>(*item->As<float>()) = value;
    else
        SetItem(key, MakeItem(ItemTag::Float, value));
}

void DMessage::SetInt32(std::string_view key, int32_t value)
{
    SetItem(key, MakeItem(ItemTag::Int32, value));
}

void DMessage::SetInt64(std::string_view key, int64_t value)
{
    SetItem(key, MakeItem(ItemTag::Int64, value));
}

void DMessage::SetString(std::string_view key, std::string_view value)
{
    SetItem(key, MakeItem(ItemTag::String, std::string(value)));
}

void DMessage::SetColor(std::string_view key, DColor value)
{
    SetItem(key, MakeItem(ItemTag::Color, value));
}

void DMessage::SetPoint(std::string_view key, DPoint value)
{
    SetItem(key, MakeItem(ItemTag::Point, value));
}

void DMessage::SetRect(std::string_view key, DRect value)
{
    SetItem(key, MakeItem(ItemTag::Rect, value));
}

void DMessage::SetNode(std::string_view key, const DNode* node, ItemTag tag)
{
    SetItem(key, MakeItem(tag, DNodeRef(node)));
}

void DMessage::SetMessage(std::string_view key, DMessagePtr message)
{
    SetItem(key, MakeItem(ItemTag::Message, std::move(message)));
}

// The message owns the item from here on. The one it replaces is destroyed, and pointers to it
// from FindItem or PeekString are then invalid. A null item removes the key.
void DMessage::SetItem(std::string_view key, std::unique_ptr<DMsgItem> item)
{
    if (item)
        mItems.insert_or_assign(std::string(key), std::move(item));
    else
        RemoveItem(key);
}

// Compares the name alone and converts nothing: each caller passes the inline field of its own
// type, whatever kind was set last.
template <class T>
std::optional<T> DMessage::FindInline(std::string_view name, T value) const
{
    return name == mInline.name ? std::optional<T>(value) : std::nullopt;
}

std::optional<float> DMessage::FindFloat(std::string_view name) const
{
    return mSmall ? FindInline(name, mInline.real) : NumberOf<float>(FindItem(name));
}

std::optional<int32_t> DMessage::FindInt32(std::string_view name) const
{
    return mSmall ? FindInline(name, mInline.int32) : NumberOf<int32_t>(FindItem(name));
}

std::optional<int64_t> DMessage::FindInt64(std::string_view name) const
{
    return mSmall ? FindInline(name, mInline.int64) : NumberOf<int64_t>(FindItem(name));
}

std::optional<float> DMessage::FindNormal(std::string_view name) const
{
    // A small message has a field for the normal beside its value, under the same name. Otherwise
    // it is an item of its own, with kSuffixNormal added to the key.
    return mSmall ? FindInline(name, mInline.normal) : FindFloat(std::string(name) + kSuffixNormal);
}

// The pointer leads into the message itself, so it is good only until that text is set again or
// removed. FindString gives a copy instead.
const std::string* DMessage::PeekString(std::string_view name) const
{
    if (mSmall)
        return name == mInline.name ? &mInline.text : nullptr;
    return FindObject<std::string>(name);
}

std::optional<std::string> DMessage::FindString(std::string_view name) const
{
    return CopyOf(PeekString(name));
}

std::string DMessage::StringOr(std::string_view name, std::string_view fallback) const
{
    const std::string* text = PeekString(name);
    return text ? *text : std::string(fallback);
}

bool DMessage::GetFloat(std::string_view name, float& value) const
{
    return Assign(FindFloat(name), value);
}

bool DMessage::GetInt32(std::string_view name, int32_t& value) const
{
    return Assign(FindInt32(name), value);
}

bool DMessage::GetInt64(std::string_view name, int64_t& value) const
{
    return Assign(FindInt64(name), value);
}

bool DMessage::GetString(std::string_view name, std::string& value) const
{
    return Assign(FindString(name), value);
}

bool DMessage::GetNormal(std::string_view name, float& value) const
{
    return Assign(FindNormal(name), value);
}

std::optional<DColor> DMessage::FindColor(std::string_view key) const
{
    return CopyOf(FindObject<DColor>(key));
}

std::optional<DPoint> DMessage::FindPoint(std::string_view key) const
{
    return CopyOf(FindObject<DPoint>(key));
}

std::optional<DRect> DMessage::FindRect(std::string_view key) const
{
    return CopyOf(FindObject<DRect>(key));
}

DMessagePtr DMessage::GetMessage(std::string_view key) const
{
    // Null stands for a missing key as well as for a stored null.
    return CopyOf(FindObject<DMessagePtr>(key)).value_or(nullptr);
}

const DMsgItem* DMessage::FindItem(std::string_view key) const
{
    const auto found = mItems.find(key);
    return found != mItems.end() ? found->second.get() : nullptr;
}

bool DMessage::Has(std::string_view name) const
{
    return (mSmall && name == mInline.name) || FindItem(name);
}

int32_t DMessage::CountItems(ItemTag tag) const
{
    // A small message with a value counts as one item, whatever tag is asked for. SetSmallName and
    // SetSmallNormal leave the kind as it was, so they don't affect this.
    if (mSmall && mInline.kind != SmallKind::None)
        return 1;
    return static_cast<int32_t>(
        std::count_if(mItems.begin(), mItems.end(), [&](const auto& entry) { return entry.second->Tag() == tag; }));
}

bool DMessage::RemoveItem(std::string_view key)
{
    const auto found = mItems.find(key);
    if (found == mItems.end())
        return false;
    mItems.erase(found);
    return true;
}

void DMessage::ClearItems()
{
    // Empties the map only; an inline value stays, and a small message stays small.
    mItems.clear();
}

void DMessage::MergeItems(const DMessage& other)
{
    // Where both messages have a key, the other's item wins. Items are cloned, so none is shared,
    // and the other's inline value is not merged.
    for (const auto& [key, item] : other.mItems)
        SetItem(key, item->Clone());
}

void DMessage::MergeFrom(const DMessagePtr& other)
{
    if (other)
        MergeItems(*other);
}

bool DMessage::ReplaceKeyPrefix(std::string_view oldPrefix, std::string_view newPrefix)
{
    const DStringList oldComponents = Tokenize(oldPrefix, '.');
    // Keys can't be changed inside a map, so a new one is built and the items move over to it.
    // Where two keys become the same, the one visited later replaces the earlier.
    ItemMap renamed;
    bool changed = false;
    for (auto& [key, item] : mItems) {
        std::string newKey = WithPrefixReplaced(key, oldComponents, newPrefix);
        changed = changed || newKey != key;
        renamed.insert_or_assign(std::move(newKey), std::move(item));
    }
    mItems = std::move(renamed);
    return changed;
}

void DMessage::MakeSmall(SmallKind kind)
{
    mSmall = true;
    mInline.kind = kind;
}

void DMessage::SetSmallName(std::string_view name)
{
    mSmall = true;
    // Inline lookups compare against this name, so a small value can't be found under any other.
    mInline.name = name;
}

void DMessage::SetSmallFloat(float value)
{
    MakeSmall(SmallKind::Float);
    mInline.real = value;
}

void DMessage::SetSmallInt32(int32_t value)
{
    MakeSmall(SmallKind::Int32);
    mInline.int32 = value;
}

void DMessage::SetSmallInt64(int64_t value)
{
    MakeSmall(SmallKind::Int64);
    mInline.int64 = value;
}

void DMessage::SetSmallString(std::string_view value)
{
    MakeSmall(SmallKind::String);
    mInline.text = value;
}

void DMessage::SetSmallNormal(float value)
{
    // Leaves the kind alone, so that a value set earlier keeps its own and both can be read from
    // one message.
    mSmall = true;
    mInline.normal = value;
}

DMessageEntry::DMessageEntry(std::string_view key, Integer integer)
    : mKey(key), mItem(MakeItem(ItemTag::Int64, integer.value))
{
}

DMessageEntry::DMessageEntry(std::string_view key, Real real) : mKey(key), mItem(MakeItem(ItemTag::Float, real.value))
{
}

DMessageEntry::DMessageEntry(std::string_view key, std::string_view value)
    : mKey(key), mItem(MakeItem(ItemTag::String, std::string(value)))
{
}

DMessageEntry::DMessageEntry(std::string_view key, DColor value) : mKey(key), mItem(MakeItem(ItemTag::Color, value)) {}

DMessageEntry::DMessageEntry(std::string_view key, DPoint value) : mKey(key), mItem(MakeItem(ItemTag::Point, value)) {}

DMessageEntry::DMessageEntry(std::string_view key, DRect value) : mKey(key), mItem(MakeItem(ItemTag::Rect, value)) {}

DMessageEntry::DMessageEntry(std::string_view key, const DNode* value)
    : mKey(key), mItem(MakeItem(ItemTag::Node, DNodeRef(value)))
{
}

DMessageEntry::DMessageEntry(std::string_view key, DMessagePtr value)
    : mKey(key), mItem(MakeItem(ItemTag::Message, std::move(value)))
{
}

DMessagePtr MakeMessage(int32_t what, std::initializer_list<DMessageEntry> entries)
{
    auto message = std::make_shared<DMessage>(what);
    // The entries are const, yet their items are moved out here, so a list can fill one message
    // only. If a key occurs twice, the last entry wins.
    for (const DMessageEntry& entry : entries)
        message->SetItem(entry.mKey, std::move(entry.mItem));
    return message;
}

DMessagePtr MakeCommand(std::string_view command, std::initializer_list<DMessageEntry> entries)
{
    DMessagePtr message = MakeMessage(kMsgCommand, entries);
    // Set after the entries, so that it replaces any entry with the same key.
    message->SetString(kKeyCommandValue, command);
    return message;
}

} // namespace marrowfen
