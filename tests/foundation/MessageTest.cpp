/*
 * Exercises the typed key/value message and the text form that it is written to and parsed from.
 * The tests fill a message with MakeMessage, setters or DMetaText::Parse, read it back by key, and
 * compare both the answers and the written text. Entries are written sorted by key, so the
 * expected strings depend on byte order. The last test changes the locale of the whole process and
 * has to put it back for whatever runs next.
 */
#include <gmock/gmock.h>

#include <clocale>
#include <cmath>

#include "foundation/DIntNode.h"
#include "foundation/DMetaText.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringUtilities.h"
#include "support/TestEnvironment.h"

namespace marrowfen::test {
namespace {

using testing::ElementsAre;

/// The entries of a text as the writer would put them, on one line and with ' for ".
std::string Reparsed(std::string_view text)
{
    // Parse gives a null pointer for text it rejects, which becomes "malformed". Otherwise each
    // newline becomes a space, and Trim drops the one left by the last entry.
    const DMessagePtr message = DMetaText::Parse(text);
    return message ? Trim(ReplaceAll(ReplaceAll(message->ToMetaText(), "\n", " "), "\"", "'")) : "malformed";
}

TEST(Message, NumbersConvertAndOtherMismatchesAreNotFound)
{
    // Each value tests one conversion: 2^32 + 5 keeps its low 32 bits and reads as 5, -2.75 is cut
    // towards zero to -2, and 1e30 stops at INT32_MAX. NaN has no integer form and counts as not
    // found, and the text "12" is not parsed as a number.
    const DMessagePtr message = MakeMessage(kMsgData, {{"wide", (int64_t{1} << 32) + 5},
                                                       {"real", -2.75},
                                                       {"huge", 1e30},
                                                       {"nan", NAN},
                                                       {"text", "12"},
                                                       {"a.normal", 1}});
    message->SetInt32("narrow", -7);

    EXPECT_EQ(message->FindInt32("wide"), 5);
    EXPECT_EQ(message->FindInt64("narrow"), -7);
    EXPECT_EQ(message->FindFloat("narrow"), -7.0f);
    EXPECT_EQ(message->FindInt64("real"), -2);
    EXPECT_EQ(message->FindInt32("huge"), INT32_MAX);
    // FindNormal adds ".normal" to the key it is given, so "a" finds the entry "a.normal".
    EXPECT_EQ(message->FindNormal("a"), 1.0f);
    EXPECT_FALSE(message->FindInt64("nan"));
    EXPECT_FALSE(message->FindString("wide"));
    EXPECT_FALSE(message->FindRect("text"));
    EXPECT_EQ(message->GetNode("wide"), nullptr);

    // A failed GetFloat must leave its output alone, so a caller can put a default there
    // beforehand.
    float untouched = 3;
    EXPECT_FALSE(message->GetFloat("text", untouched));
    EXPECT_EQ(untouched, 3);
}

TEST(Message, ASmallMessageAnswersOnlyToItsName)
{
    DMessage message(kMsgValueChanged);
    message.SetFloat("y", 1);
    // Once the small name is set, lookups by any other name fail, even for "y", which was stored
    // before.
    message.SetSmallName("x");
    message.SetSmallFloat(2.5f);
    message.SetSmallInt32(4);
    message.SetSmallNormal(0.5f);

    EXPECT_EQ(message.FindFloat("x"), 2.5f);
    EXPECT_EQ(message.FindNormal("x"), 0.5f);
    EXPECT_FALSE(message.FindFloat("y"));
    EXPECT_EQ(message.CountItems(ItemTag::String), 1);
    // The copy still writes "y", so the small name hides an ordinary item from lookups without
    // removing it. The small fields appear under ".small." keys, including the int64 that was not
    // set here.
    EXPECT_EQ(DMessage(message).ToMetaText(),
              "\".small.kind\":2\n\".small.name\":\"x\"\n\".small.int32\":4\n"
              "\".small.int64\":0\n\".small.float\":2.500000\n\".small.normal\":0.500000\n"
              "\".small.string\":\"\"\n\"y\":1.000000\n");
}

TEST(Message, ACopyHasItsOwnItemsAndOutlivesItsNodes)
{
    auto node = std::make_unique<DIntNode>("node");
    const DMessagePtr source =
        MakeMessage(kMsgData, {{"title", "Intro"}, {"node", node.get()}, {"colour", DColor{1, 2, 3}}});
    source->SetObject("list", DStringList{"a"});
    DMessage copy(*source);
    // The merge replaces "title" in the copy alone; the source keeps "Intro".
    copy.MergeFrom(MakeMessage(kMsgData, {{"title", "Verse"}}));

    EXPECT_EQ(source->StringOr("title"), "Intro");
    EXPECT_EQ(copy.StringOr("title"), "Verse");
    EXPECT_EQ(copy.FindColor("colour"), (DColor{1, 2, 3, 255}));
    EXPECT_THAT(*copy.FindObject<DStringList>("list"), ElementsAre("a"));
    EXPECT_EQ(copy.GetNode<DIntNode>("node"), node.get());
    // A message refers to a node without owning it. When the node dies, the lookup gives null
    // rather than a dangling pointer.
    node.reset();
    EXPECT_EQ(copy.GetNode("node"), nullptr);
}

TEST(Message, KeyPrefixesAreReplacedByWholeComponents)
{
    // "a.b" has to match whole components, so "a.bx" stays. Empty components do not count:
    // "a.b..x" and "a.b.x" both become "c.x", where the value 3 is left. The leading dot of ".a.b"
    // is ignored too.
    const DMessagePtr message = DMetaText::Parse("a.b:1 a.b..x:2 a.b.x:3 a.bx:4 a:5");
    EXPECT_FALSE(message->ReplaceKeyPrefix("b", "c"));
    EXPECT_TRUE(message->ReplaceKeyPrefix(".a.b", "c"));
    EXPECT_EQ(Reparsed(message->ToMetaText()), "'a':5 'a.bx':4 'c':1 'c.x':3");

    // An empty replacement removes the component but keeps the dot after it, so "c.x" turns into
    // ".x".
    message->ReplaceKeyPrefix("c", "");
    EXPECT_EQ(message->FindInt64(".x"), 3);
}

TEST(MetaText, WritesOnlyFloatsWideIntegersAndStrings)
{
    // The point and the 32-bit integer are left out by Format. ".B" comes before ".a" because keys
    // sort by byte, and a double quote inside a string is written as two apostrophes.
    const DMessagePtr message = MakeMessage(
        kMsgData,
        {{".b", -2.0}, {".a", INT64_MIN}, {".\xC3\xA9", "one:\n\"two\" \xC3\xA9"}, {".point", DPoint{}}, {".B", 0.5}});
    message->SetInt32(".narrow", 1);
    const std::string text = DMetaText::Format(message);
    EXPECT_EQ(text, "\".B\":0.500000\n\".a\":-9223372036854775808\n\".b\":-2.000000\n"
                    "\".\xC3\xA9\":\"one:\n''two'' \xC3\xA9\"\n");
    EXPECT_EQ(DMetaText::Parse(text)->ToMetaText(), text);
}

TEST(MetaText, AQuoteInAKeyOrSmallStringCannotForgeAnEntry)
{
    // If its quotes were written as they are, this text would close its own string and begin a
    // second entry.
    const std::string forgery = "x\"\n\"forged\":\"1";
    const DMessagePtr message = MakeMessage(kMsgData, {{"k\":1\n\"forged", 2}});
    message->SetSmallName(forgery);
    message->SetSmallString(forgery);

    const DMessagePtr parsed = DMetaText::Parse(message->ToMetaText());
    EXPECT_FALSE(parsed->Has("forged"));
    EXPECT_EQ(parsed->StringOr(".small.string"), "x''\n''forged'':''1");
    EXPECT_EQ(parsed->FindInt64("k'':1\n''forged"), 2);
}

TEST(MetaText, ParsesLeniently)
{
    using namespace std::string_view_literals;
    // A repeated key keeps its last value, a number too large for 64 bits stops at the maximum,
    // and ".5" stays text. An unclosed quote or a key starting with an underscore ends the parse
    // but keeps the entries before it. The case with \0 needs the sv suffix, since a plain literal
    // would end at that byte.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {" \t\r\n\xFF", ""},        {"5:\"x\"", "'5':'x'"},
        {"a b c", "'a':'c'"},       {"a:1 5 6", "malformed"},
        {"a:1 a:+2", "'a':2"},      {"a:1. b:.5 c:-abc d:-\"q\"", "'a':1.000000 'b':'.5' 'c':'-abc' 'd':'-q'"},
        {"a-:1", "'a':1"},          {"a:- b:2", "'b':2"},
        {"a:1 _b:2 c:3", "'a':1"},  {"a:1 b:\"open", "'a':1"},
        {"a:\"x\0 b:2"sv, "'b':2"}, {"a:-", ""},
        {"a:-inf", "'a':'-inf'"},   {"a:99999999999999999999", "'a':9223372036854775807"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Reparsed(text), expected) << text;
}

TEST(MetaText, IsTheSameUnderADecimalCommaLocale)
{
    const std::string folder = MakeScratchFolder();
    ASSERT_EQ(RunCommand("localedef -i de_DE -f ISO-8859-1 " + folder + "/comma").status, 0);
    setenv("LOCPATH", folder.c_str(), 1);
    // Set up before the locale changes, so that a failing ASSERT, which returns at once, still
    // restores it.
    ScopeGuard restore([] {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    });
    ASSERT_NE(std::setlocale(LC_ALL, "comma"), nullptr);
    // Proves that the comma locale is in force; without it the checks below could pass under the
    // ordinary one.
    ASSERT_EQ(std::to_string(0.5), "0,500000");

    EXPECT_EQ(Reparsed("gain:1234.5"), "'gain':1234.500000");
    EXPECT_EQ(Format("%.1f", 1234.5), "1234.5");
}

} // namespace
} // namespace marrowfen::test
