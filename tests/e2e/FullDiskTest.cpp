// A recording that fills the disk, and a musician who answers whatever comes up, with the mouse or with Return.

#include "e2e/fixture/SongContents.h"
#include "e2e/fixture/Studio.h"
#include "foundation/files/DPath.h"
#include "foundation/files/FileHelpers.h"
#include "support/TestEnvironment.h"
#include "support/foundation/SmallDisk.h"
#include "support/foundation/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace marrowfen::test {
namespace {

/// Whatever comes up is answered with its default button, by mouse or by key; or the song is not saved.
enum class Answer { Mouse, Return, DontSave };

constexpr int64_t kAnswerMilliseconds = 5000;
constexpr int64_t kQuietMilliseconds = 3000;
constexpr int64_t kReadingMilliseconds = 1500;
/// From the bottom right corner of a dialog, and the bottom left.
constexpr DPoint kDefaultButton{-63, -26};
constexpr DPoint kSideButton{50, -26};

bool IsTheMainWindow(const std::string& title)
{
    return title.starts_with("Fretgrove - ");
}

/// A user answers once the button can be seen, standing out from the bar that it lies on.
bool IsDrawn(const DRect& dialog, DPoint button)
{
    constexpr int kBarEdge = 2;
    const Picture bar = Picture::OfScreen({dialog.x, button.y, dialog.width, 1});
    return bar.At(static_cast<int>(button.x - dialog.x), 0) != bar.At(kBarEdge, 0);
}

/// The message boxes and the question whether to save.
int CountQuestions()
{
    const std::string windows =
        RunCommand("xdotool search --onlyvisible --name '^(Fretgrove|Save Changes\\?)$' 2>/dev/null").output;
    return static_cast<int>(std::ranges::count(windows, '\n'));
}

/// Each question must be on top, and take its answer; when there are none left, the program may have ended. An answer
/// may set off work that keeps the window busy for seconds before the next question, so the questions are over once
/// the window takes input again and then stays quiet.
void AnswerEveryQuestion(Studio& studio, Answer answer)
{
    int answered = 0;
    const auto asking = [&] {
        return !studio.Process().IsRunning() || !IsTheMainWindow(studio.User().ActiveWindowTitle());
    };
    const auto answeredAll = [&] {
        return answered > 0 && studio.TakesInput() && !WaitUntil(asking, kQuietMilliseconds);
    };
    bool asked = false;
    const auto nextQuestionOrNone = [&] { return (asked = asking()) || answeredAll(); };
    while (WaitUntil(nextQuestionOrNone, kTestTimeoutMilliseconds) && asked && studio.Process().IsRunning()) {
        const std::optional<ScreenWindow> dialog = studio.User().ActiveWindow();
        if (!dialog)
            continue;
        // A musician reads before answering, and the program goes on meanwhile.
        if (WaitUntil([] { return CountQuestions() > 1; }, kReadingMilliseconds))
            studio.Fail("Two questions are up at once");
        const DRect& box = dialog->bounds;
        const bool dontSave = answer == Answer::DontSave && studio.User().ActiveWindowTitle() == "Save Changes?";
        const DPoint button =
            dontSave ? DPoint{box.x, box.Bottom()} + kSideButton : DPoint{box.Right(), box.Bottom()} + kDefaultButton;
        if (!WaitUntil([&] { return IsDrawn(box, button); }, kAnswerMilliseconds))
            studio.Fail("A question has no button to see");
        if (answer == Answer::Return)
            studio.User().Key("Return");
        else
            studio.User().Click(button);
        if (!WaitUntil([&] { return RunCommand("xwininfo -id " + dialog->id).status != 0; }, kAnswerMilliseconds))
            studio.Fail("A question did not take its answer");
        ++answered;
    }
    if (answered == 0)
        studio.Fail("Nothing said that the disk is full");
}

class FullDiskTest : public testing::TestWithParam<Answer> {};

TEST_P(FullDiskTest, LosesNoTakeThatWasOnTheDisk)
{
    const SmallDisk disk;
    Studio studio;
    const std::string song = disk.Folder() + "Full.fgs";
    studio.Launch();
    const std::string workingCopy = studio.RecordATakeAfterSavingAs(song);
    std::vector<std::string> files;
    ListFilesRecursive(Studio::WorkFolder() + "*.psi", files);
    std::vector<std::string> takes;
    for (const std::string& file : files)
        if (GetFileSize(file) > 0)
            takes.push_back(ReadFile(file));
    ASSERT_EQ(takes.size(), 2u);

    studio.Interface().Play(StereoSignal::Noise(10'007, 0.25f, 3), 0, /*looped=*/true);
    studio.Switch("riffrecorder.Record", true);
    disk.Fill();
    AnswerEveryQuestion(studio, GetParam());
    disk.MakeRoom();

    // Whatever the program kept, in the song file or in the work folder, must hold both takes.
    if (studio.Process().IsRunning()) {
        studio.WaitUntilReady();
        if (studio.SongTitle().ends_with('*'))
            studio.Save();
        studio.Quit();
    } else if (DPath::IsFile(workingCopy)) {
        studio.Start();
        studio.AnswerDialog("Fretgrove");
        studio.WaitForLaunch();
        studio.WaitUntilReady();
        studio.Save();
        studio.Quit();
    }
    const auto saved = TakesOf(song);
    for (size_t take = 0; take < takes.size(); ++take)
        EXPECT_TRUE(std::ranges::any_of(saved, [&](const auto& entry) { return entry.second == takes[take]; }))
            << "take " << take;
}

std::string NameOf(const testing::TestParamInfo<Answer>& info)
{
    constexpr const char* kNames[] = {"ByMouse", "ByReturn", "WithoutSaving"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Answers, FullDiskTest, testing::Values(Answer::Mouse, Answer::Return, Answer::DontSave),
                         NameOf);

} // namespace
} // namespace marrowfen::test
