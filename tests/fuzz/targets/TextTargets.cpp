// Meta text and table text, in which every file and message of ours is written.

#include "engine/transport/DControlAutoFloatNode.h"
#include "engine/transport/DTransportNode.h"
#include "foundation/DMetaText.h"
#include "foundation/parameters/TableText.h"
#include "fuzz/targets/FuzzTarget.h"

#include <array>

namespace marrowfen::fuzz {

namespace {

bool RunMetaText(std::string_view input)
{
    const DMessagePtr message = DMetaText::Parse(input);
    if (!message)
        return false;
    // The results don't matter: every item, whatever its type, must get through each number
    // conversion without a crash.
    for (const auto& [key, item] : message->Items()) {
        message->FindInt32(key);
        message->FindInt64(key);
        message->FindFloat(key);
    }
    // Checks only that the text parses, not that the values are the same.
    Require(DMetaText::Parse(message->ToMetaText()) != nullptr, "what we write can be read");
    message->ReplaceKeyPrefix(".riff1", ".app.lb.riff1");
    return !message->Items().empty();
}

Inputs MetaTextSeeds()
{
    const DMessagePtr values =
        MakeMessage(kMsgData, {{".riff1.gain", -0.5f}, {".riff1.tempo", 120000}, {".riff1.title", "A \"b\"\nc"}});
    return {values->ToMetaText(), R"("key" : +1.5 "other":-7)"};
}

/// The largest tables are a knob's automation.
void ReadAsAutomation(std::string_view table)
{
    // A prime step, which drifts against the round positions that tables tend to have: around a
    // point at 3840 it samples 2991 and 3988, so values between points are checked as well.
    constexpr int64_t kTicksApart = 997;
    DTransportNode transport("transport", 44100, true, kMaximumBars);
    DControlAutoFloatNode knob("knob", 0, 1, 0, "");
    knob.SetTransportPointer(&transport);
    knob.SetAutomationEnabled(true);

    // The table goes in under the key that the knob reads its automation from, so it takes the
    // same way as a saved one.
    const DMessagePtr values = MakeMessage(kMsgReadMeta, {{knob.Path() + kSuffixAutomation, table}});
    knob.ReadMeta(values);
    for (int64_t tick = 0; tick < transport.LengthInTicks(); tick += kTicksApart)
        RequireFinite(std::array{knob.AutomationValueAt(tick)});
    knob.WriteMeta(values);
}

bool RunTableText(std::string_view input)
{
    // Comes before the parse below, so that the knob also meets tables that ParseListPairText
    // turns down.
    ReadAsAutomation(input);

    std::vector<std::string> first, second, firstAgain, secondAgain;
    if (!ParseListPairText(input, first, second))
        return false;
    Require(first.size() == second.size(), "a table's lists are equally long");
    // The lists are compared, not the texts, as the input may be spaced otherwise than
    // FormatListPairText writes it.
    Require(ParseListPairText(FormatListPairText(first, second), firstAgain, secondAgain) && firstAgain == first &&
                secondAgain == second,
            "a table survives being written and read");
    return true;
}

Inputs TableTextSeeds()
{
    return {FormatListPairText({"row", "column"}, {"0", "3"}),
            FormatListPairText({"0", "3840", "15360"}, {"0.25", "1.0", "0.5"})};
}

} // namespace

const FuzzTarget kMetaText{"meta_text", RunMetaText, MetaTextSeeds};
const FuzzTarget kTableText{"table_text", RunTableText, TableTextSeeds};

} // namespace marrowfen::fuzz
