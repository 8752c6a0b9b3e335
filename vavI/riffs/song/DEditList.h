#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace marrowfen {

/// An item's place on a time line. All three numbers count samples.
template <class Item>
struct DEdit {
    int64_t End() const { return start + length; }
    bool Holds(int64_t position) const { return start <= position && position < End(); }
    void MoveBy(int64_t delta) { start += delta; }
    bool operator==(const DEdit&) const = default;

    int64_t start = 0;
    int64_t length = 0;
    /// Where inside the item the edit begins.
    int64_t offset = 0;
    Item item{};
};

/// Edits in the order of their starts. In use they lie back to back from 0, since they are added on boundaries and
/// removed with ripple. The items are pointers, and borrowed; "no item" is null.
///
/// A list has no lock: it crosses threads as a copy.
template <class Item>
class DEditList {
public:
    using Edit = DEdit<Item>;

    const std::vector<Edit>& Edits() const { return mEdits; }
    size_t Size() const { return mEdits.size(); }
    bool IsEmpty() const { return mEdits.empty(); }
    /// Where the last edit ends; 0 for an empty list.
    int64_t End() const { return IsEmpty() ? 0 : mEdits.back().End(); }

    // Changes.

    void AddEdit(Item item, int64_t start, int64_t length, int64_t offset)
    {
        InsertEdit({start, length, offset, item});
    }

    /// Pushes the later edits right, splitting the one that it lands in. The last edit is never split: whatever starts
    /// after it does is only appended.
    void InsertEdit(const Edit& edit)
    {
        size_t index = InsertionPoint(edit.start);
        if (index > 0 && index < Size() && mEdits[index].start != edit.start)
            Split(index - 1, edit.start);
        MoveFrom(index, edit.length);
        mEdits.insert(At(index), edit);
    }

    void AppendCopies(const DEditList& other) { mEdits.insert(mEdits.end(), other.mEdits.begin(), other.mEdits.end()); }

    /// Takes out the edit that starts exactly there. With `ripple` the later ones close the gap.
    std::optional<Edit> RemoveEdit(int64_t start, bool ripple)
    {
        const auto index = IndexStartingAt(start);
        return index ? std::optional(TakeOut(*index, ripple)) : std::nullopt;
    }
    std::optional<Edit> RippleRemoveEdit(int64_t start) { return RemoveEdit(start, true); }

    /// Gives the edit's item. The other edits keep their starts.
    Item RemoveFirstEdit() { return IsEmpty() ? Item{} : TakeOut(0, false).item; }

    /// Takes out every edit of the item, with ripple, and gives the number of edits left.
    size_t RemoveItem(Item item)
    {
        for (size_t index = Size(); index-- > 0;)
            if (mEdits[index].item == item)
                TakeOut(index, true);
        return Size();
    }

    void Clear() { mEdits.clear(); }

    /// Resizes the edit that starts exactly there; the later ones move with its end.
    void SetEditLength(int64_t start, int64_t length)
    {
        if (const auto index = IndexStartingAt(start)) {
            MoveFrom(*index + 1, length - mEdits[*index].length);
            mEdits[*index].length = length;
        }
    }

    // Questions.

    Item FirstItem() const { return IsEmpty() ? Item{} : mEdits.front().item; }

    /// The first edit that holds the position, or null. The pointer is good until the list changes.
    const Edit* EditHolding(int64_t position) const
    {
        const auto found = std::ranges::find_if(mEdits, [=](const Edit& edit) { return edit.Holds(position); });
        return found == mEdits.end() ? nullptr : &*found;
    }

    /// The item of the first edit that starts at or after the position.
    Item ItemAtOrAfter(int64_t position) const
    {
        const size_t index = InsertionPoint(position);
        return index < Size() ? mEdits[index].item : Item{};
    }

    /// The first start at or after the position, or else the end of the list.
    int64_t NextEditStart(int64_t position) const
    {
        const size_t index = InsertionPoint(position);
        return index < Size() ? mEdits[index].start : End();
    }

    /// The latest start before the position, or else the first one. The last of several edits does not count.
    int64_t EditStartAt(int64_t position) const
    {
        if (Size() < 2)
            return IsEmpty() ? 0 : mEdits.front().start;
        return mEdits[std::clamp<size_t>(InsertionPoint(position), 1, Size() - 1) - 1].start;
    }

    /// The boundaries are 0 and the running sums of the lengths. A tie goes to the earlier one.
    int64_t NearestEditBoundary(int64_t position) const
    {
        int64_t boundary = 0;
        for (const Edit& edit : mEdits) {
            if (std::abs(boundary + edit.length - position) >= std::abs(boundary - position))
                return boundary;
            boundary += edit.length;
        }
        return End();
    }

private:
    auto At(size_t index) { return mEdits.begin() + static_cast<std::ptrdiff_t>(index); }

    size_t InsertionPoint(int64_t position) const
    {
        return static_cast<size_t>(std::ranges::lower_bound(mEdits, position, {}, &Edit::start) - mEdits.begin());
    }

    std::optional<size_t> IndexStartingAt(int64_t start) const
    {
        const size_t index = InsertionPoint(start);
        return index < Size() && mEdits[index].start == start ? std::optional(index) : std::nullopt;
    }

    void Split(size_t index, int64_t position)
    {
        Edit& head = mEdits[index];
        const int64_t distance = position - head.start;
        const Edit tail{position, head.length - distance, distance, head.item};
        head.length = distance;
        mEdits.insert(At(index + 1), tail);
    }

    Edit TakeOut(size_t index, bool ripple)
    {
        const Edit edit = mEdits[index];
        mEdits.erase(At(index));
        if (ripple)
            MoveFrom(index, -edit.length);
        return edit;
    }

    void MoveFrom(size_t index, int64_t delta)
    {
        for (; index < Size(); ++index)
            mEdits[index].MoveBy(delta);
    }

    std::vector<Edit> mEdits;
};

} // namespace marrowfen
