// The riff's saved values, and the two tables among them: its place in the riff list and the order of its layers.

#include "riffs/DRiffBay.h"

#include "foundation/StringUtilities.h"
#include "foundation/parameters/TableText.h"
#include "riffs/DCollaboration.h"
#include "riffs/layers/DRiffLayerBay.h"
#include "riffs/recorder/DRiffRecorderBay.h"

#include <algorithm>
#include <utility>

namespace marrowfen {

namespace {

/// The second list of a table, as numbers. The labels in the first are never needed.
std::optional<std::vector<int64_t>> ParseTableValues(const std::string* text)
{
    // An absent table and one that does not parse both give nullopt, which callers tell apart from
    // an empty list.
    std::vector<std::string> labels, values;
    if (!text || !ParseListPairText(*text, labels, values))
        return std::nullopt;
    std::vector<int64_t> numbers;
    // A value that is no number counts as 0 instead of being skipped, so the values after it keep
    // their index.
    for (const std::string& value : values)
        numbers.push_back(ParseInt64(value).value_or(0));
    return numbers;
}

// Adds to what the vector already holds. On false the vector is untouched.
bool AppendPositions(const std::string* tableText, std::vector<int32_t>& positions)
{
    const auto values = ParseTableValues(tableText);
    // Clamped before the narrowing cast: 5000000000 becomes 2147483647, and whatever lies below
    // kNoPosition becomes kNoPosition.
    if (values)
        for (const int64_t value : *values)
            positions.push_back(static_cast<int32_t>(std::clamp<int64_t>(value, DRiffBay::kNoPosition, INT32_MAX)));
    return values.has_value();
}

} // namespace

void DRiffBay::WriteMeta(const DMessagePtr& message)
{
    mTitle.WriteMeta(message);
    mNotes.WriteMeta(message);
    // A song layers riff has no place in the list, so a mark is saved instead of the column and
    // row table.
    if (mSongLayers)
        message->SetString(kSongLayersMark, kSongLayersMark);
    else
        mListColumnRow.WriteMeta(message);
    mLayerIndexes.WriteMeta(message);
    mTransport->WriteMeta(message);
    if (mRecorder)
        mRecorder->WriteMeta(message);
    for (const int number : ActiveLayers())
        mLayers[number]->WriteMeta(message);
    for (DNode* node : SoundNodes())
        node->WriteMeta(message);
}

void DRiffBay::ReadMeta(const DMessagePtr& message)
{
    ReadColor(*message);
    mTitle.ReadMeta(message);
    mNotes.ReadMeta(message);
    if (!mSongLayers)
        ReadListPosition(message);
    // Before the recorder, whose first layer locks it.
    mTransport->ReadMeta(message);
    for (DNode* node : SoundNodes())
        node->ReadMeta(message);

    // The views look at the table as each layer comes in. The recorder rewrites it if it had to move one.
    FollowOrderTable(message);
    if (mRecorder)
        mRecorder->ReadMeta(message);
    FollowOrderTable(message);
    // Goes through every slot, not just the active ones, since a strip returns at once if the
    // message lacks its title.
    for (DRiffLayerBay* layer : mLayers)
        layer->ReadMeta(message);
}

void DRiffBay::OpenSavedLayers(DMessage& values, const std::string& path) const
{
    // Swaps the riff's own path for the given one: with a riff at ".a", a recorder at ".a.b" and
    // the path ".c", the recorder gets ".c.b". This relies on the recorder's path beginning with
    // the riff's.
    if (mRecorder)
        mRecorder->OpenSavedLayers(values, path + mRecorder->Path().substr(Path().size()));
}

// The colour.

void DRiffBay::SetColor(DColor color)
{
    mColor = color;
    NotifyObservers(MakeMessage(kMsgValueChanged, {{ColorKey(), color}}));
}

void DRiffBay::WriteState(const DMessagePtr& message)
{
    message->SetColor(ColorKey(), mColor);
    DBay::WriteState(message);
}

void DRiffBay::ReadState(const DMessagePtr& message)
{
    ReadColor(*message);
    DBay::ReadState(message);
}

// Serves both ReadMeta and ReadState. A message without a colour keeps the present one, and
// observers are not told, unlike in SetColor.
void DRiffBay::ReadColor(const DMessage& message)
{
    if (const auto color = message.FindColor(ColorKey()))
        mColor = *color;
}

// The place in the riff list.

void DRiffBay::SetListPosition(int64_t column, int64_t row)
{
    if (column == GetListColumn() && row == GetListRow())
        return;
    SetListColumnRow(column, row);
    ReportTable(mListColumnRow, false);
}

// Keeps the table and the two number nodes in step, but reports nothing, so that loading can use
// it too.
void DRiffBay::SetListColumnRow(int64_t column, int64_t row)
{
    if (mSongLayers)
        return;
    mListColumnRow.SetValue(FormatListPairText({"column", "row"}, {Int64ToString(column), Int64ToString(row)}));
    mListColumn.SetValue(column);
    mListRow.SetValue(row);
}

// Needs at least two values; otherwise column and row stay as the caller set them.
bool DRiffBay::ReadListColumnRow(const DMessagePtr& message, int64_t& column, int64_t& row) const
{
    const auto values = ParseTableValues(message->PeekString(mListColumnRow.Path()));
    if (!values || values->size() < 2)
        return false;
    column = (*values)[0];
    row = (*values)[1];
    return true;
}

bool DRiffBay::FollowListTable(const DMessagePtr& message)
{
    int64_t column = 0, row = 0;
    if (!ReadListColumnRow(message, column, row))
        return false;
    mListColumn.SetValue(column);
    mListRow.SetValue(row);
    return true;
}

// The table wins over separate numbers. If just one of the two numbers is there, the other keeps
// its present value.
void DRiffBay::ReadListPosition(const DMessagePtr& message)
{
    if (FollowListTable(message))
        return mListColumnRow.ReadMeta(message);
    // Only the table is saved, so a place that comes as two numbers has to go into it.
    if (message->Has(mListColumn.Path()) || message->Has(mListRow.Path()))
        SetListColumnRow(message->Int64Or(mListColumn.Path(), GetListColumn()),
                         message->Int64Or(mListRow.Path(), GetListRow()));
}

// The order of the layers.

std::string DRiffBay::FormatOrderTable(const std::vector<int32_t>& positions)
{
    // The labels are the layer numbers, counted from 0: positions {2, 0} give the labels 0, 1 and
    // the values 2, 0.
    std::vector<std::string> numbers, values;
    for (const int32_t position : positions) {
        numbers.push_back(Int64ToString(std::ssize(numbers)));
        values.push_back(LongToString(position));
    }
    return FormatListPairText(numbers, values);
}

// The result has exactly kLayersPerRiff entries, so a layer number can index it. A short table is
// filled up with kNoPosition, a long one is cut, and an unreadable one gives kNoPosition
// throughout.
std::vector<int32_t> DRiffBay::GetLayerIndexes() const
{
    const std::string table = mLayerIndexes.Value();
    std::vector<int32_t> positions;
    AppendPositions(&table, positions);
    positions.resize(kLayersPerRiff, kNoPosition);
    return positions;
}

void DRiffBay::SetLayerIndexes(const std::vector<int32_t>& positions, bool force)
{
    if (positions.empty())
        return;
    mLayerIndexes.SetValue(FormatOrderTable(positions));
    ReportTable(mLayerIndexes, force);
}

bool DRiffBay::ParseLayerIndexes(const DMessagePtr& message, std::vector<int32_t>& positions) const
{
    return AppendPositions(message->PeekString(mLayerIndexes.Path()), positions);
}

// Called by the recorder in the middle of ReadMeta. It changes the message alone; the second
// FollowOrderTable there brings the result into the node.
void DRiffBay::ReadLayerIndexes(const DMessagePtr& message)
{
    std::vector<int32_t> positions;
    if (!ParseLayerIndexes(message, positions))
        return;
    // Closes the gaps and keeps the order of the rest: with N for kNoPosition, {1, N, 0} becomes
    // {1, 0, N}. The length stays the same.
    std::fill(std::remove(positions.begin(), positions.end(), kNoPosition), positions.end(), kNoPosition);
    message->SetString(mLayerIndexes.Path(), FormatOrderTable(positions));
}

// A missing or unreadable table leaves the present order as it is.
void DRiffBay::FollowOrderTable(const DMessagePtr& message)
{
    if (std::vector<int32_t> positions; ParseLayerIndexes(message, positions))
        mLayerIndexes.ReadMeta(message);
}

/// The layers below it move up.
void DRiffBay::DropFromOrderTable(int number)
{
    std::vector<int32_t> positions = GetLayerIndexes();
    // The number must be below kLayersPerRiff. Dropping layer 2 from {0, 2, 1, 3} vacates position
    // 1 and leaves {0, 1, N, 2}, where N is kNoPosition.
    const int32_t vacated = std::exchange(positions[number], kNoPosition);
    // A layer that had no position leaves no gap. Without the first test, every placed layer would
    // then move up by one.
    for (int32_t& position : positions)
        if (vacated != kNoPosition && position > vacated)
            --position;
    SetLayerIndexes(positions, false);
}

// Without a collaboration the riff is just marked as modified. Otherwise the bridge gets the
// table's whole text under its path, with the force key present only when asked for.
void DRiffBay::ReportTable(const DStringNode& table, bool force)
{
    DNode* bridge = DCollaboration::SyncTarget();
    if (!bridge)
        return MarkModified(Path());
    const DMessagePtr report = MakeMessage(kMsgReportChange, {{kKeyPath, table.Path()}, {table.Path(), table.Value()}});
    if (force)
        report->SetInt64(kKeyForce, 1);
    SendMessage(bridge, report);
}

} // namespace marrowfen
