/*
 * Checks what a tree of views hears and paints by having its views write down their calls. Each
 * Probe adds its name and an event to one string that the fixture owns, so the order of calls
 * across several views can be compared as text. A test adds probes to the window, sends input,
 * messages or paints, and then calls TakeLog, which also empties the log for the next step. Adding
 * a probe empties it too, so a test has to take what it wants to see before it adds another.
 */
#include "foundation/DAliasNode.h"
#include "foundation/DStringNode.h"
#include "foundation/parameters/DControlScrollNode.h"
#include "support/windowing/ViewFixture.h"
#include "windowing/graphics/DBitmapContext.h"

#include <utility>

namespace marrowfen::test {
namespace {

constexpr DColor kBlue{0, 0, 255};
constexpr DColor kGreen{0, 255, 0};

/// Writes what happens to it into a shared log.
class Probe : public DView {
public:
    Probe(const std::string& name, const DRect& frame, std::string& log) : DView(name, frame), mLog(log) {}

    void AttachedToWindow() override { Note("attached"); }
    void DetachedFromWindow() override { Note("detached"); }
    void Shown() override { Note("shown"); }
    void Hidden() override
    {
        Note("hidden");
        // The callback is copied before it runs, so it stays alive even if it replaces this member
        // or destroys the probe. MouseDown does the same.
        if (const auto action = onHidden)
            action();
    }
    void Draw(const DRect& update) override
    {
        lastUpdate = update;
        Note("draw");
    }
    void DrawOverChildren(const DRect&) override { Note("over"); }
    void MouseDown(DPoint point, int) override
    {
        lastPoint = point;
        Note("down");
        if (const auto action = onMouseDown)
            action();
    }
    void MouseUp(DPoint, int) override { Note("up"); }
    void MouseMoved(DPoint, int) override { Note("move"); }
    void MouseWheel(DPoint, int, int) override { Note("wheel"); }
    void MouseEnter(DPoint, int, const DMessagePtr&) override { Note("enter"); }
    void MouseExit(DPoint, int, const DMessagePtr&) override { Note("exit"); }
    void Drop(const DMessagePtr& message) override { Note("drop " + message->StringOr("cargo")); }
    void KeyDown(char) override { Note("key"); }
    void Timer() override { Note("tick"); }
    // Without a target the path is empty, and the entry reads "target " with nothing after it.
    void TargetChanged() override { Note("target " + BoundPath()); }
    void TargetValueChanged(const DMessagePtr&) override { Note("value"); }

    DPoint lastPoint;
    DRect lastUpdate;
    std::function<void()> onMouseDown;
    std::function<void()> onHidden;

private:
    void Note(const std::string& event) { mLog += Name() + " " + event + "; "; }

    std::string& mLog;
};

class ViewTest : public ViewFixture {
protected:
    Probe& Add(DView& parent, const std::string& name, const DRect& frame)
    {
        // The parent owns the probe; the reference returned is good as long as the probe exists.
        // The log is cleared so that attaching leaves no entry for the test to account for.
        Probe* added = parent.AddView(std::make_unique<Probe>(name, frame, mLog));
        mLog.clear();
        return *added;
    }
    Probe& Add(const std::string& name, const DRect& frame) { return Add(mWindow->RootView(), name, frame); }
    std::string TakeLog() { return std::exchange(mLog, {}); }

    static void Fill(DView& view, DColor color)
    {
        view.Background().drawn = true;
        view.Background().color = color;
    }

    std::string mLog;
};

TEST_F(ViewTest, AttachesChildrenFirstAndDetachesThemLast)
{
    // The tree is put together before it has a window, so neither view is told that it is attached
    // until the parent is added to one.
    auto tree = std::make_unique<Probe>("parent", DRect{10, 20, 9, 9}, mLog);
    Probe& child = Add(*tree, "child", {1, 2, 3, 3});
    Probe* parent = mWindow->AddView(std::move(tree));
    EXPECT_EQ(TakeLog(), "child attached; parent attached; ");
    EXPECT_EQ(child.AbsoluteOrigin(), (DPoint{11, 22}));
    EXPECT_EQ(child.GraphicsContext(), mWindow->GetGraphicsContext());
    // A child's place is worked out from its parent's: 10 + 1 and 20 + 2 before the move, 5 + 1
    // and 5 + 2 after it.
    parent->SetPosition({5, 5});
    EXPECT_EQ(child.AbsoluteOrigin(), (DPoint{6, 7}));

    // A view that already has a parent is refused and stays where it was.
    EXPECT_THROW(mWindow->AddView(std::unique_ptr<DView>(&child)), DException);
    EXPECT_EQ(child.ParentView(), parent);

    // Holding the removed tree keeps the child alive for the checks on it below.
    const auto removed = mWindow->RootView().RemoveView(parent);
    EXPECT_EQ(TakeLog(), "parent detached; child detached; ");
    EXPECT_EQ(child.Window(), nullptr);
    EXPECT_EQ(child.GraphicsContext(), nullptr);
}

TEST_F(ViewTest, FollowsItsParentsSizeByItsAnchors)
{
    // The parent grows by 10 across and 20 down. Anchored on the right alone, the child moves from
    // 1 to 11; at the bottom alone, from 2 to 22. Anchored on all sides, it stays in place and
    // grows from 5 by 4 to 15 by 24.
    const std::pair<int, DRect> cases[] = {{kAnchorLeft | kAnchorTop, {1, 2, 5, 4}},
                                           {kAnchorRight, {11, 2, 5, 4}},
                                           {kAnchorBottom, {1, 22, 5, 4}},
                                           {kAnchorAll, {1, 2, 15, 24}}};
    for (const auto& [anchors, expected] : cases) {
        Probe& parent = Add("parent", {0, 0, 10, 10});
        auto anchored = std::make_unique<DView>("child", DRect{1, 2, 5, 4});
        anchored->SetAnchors(anchors);
        const DView* child = parent.AddView(std::move(anchored));
        parent.SetSize(20, 30);
        EXPECT_EQ(child->WindowFrame(), expected) << anchors;
    }
}

TEST_F(ViewTest, ScrollsWithinItsContentAndKeepsInStepWithItsScroller)
{
    Probe& list = Add("list", {0, 0, 10, 10});
    Probe& row = Add(list, "row", {0, 15, 10, 5});
    list.SetScrollable(false, true);
    list.SetBounds({0, 0, 10, 40});
    // A content 40 high in a view 10 high can scroll from 0 to 30, so 35 is held at 30 and -5 at
    // 0.
    for (const auto& [wanted, expected] : {std::pair{35.0f, 30.0f}, {-5.0f, 0.0f}, {15.0f, 15.0f}}) {
        list.SetScrollPosition(0, wanted);
        Settle();
        EXPECT_EQ(list.Bounds().y, expected);
    }
    // At 15 of 30 the scroller stands halfway, and its size is the visible share, 10 of 40.
    EXPECT_EQ(list.VerticalScroller()->GetPosition(), 0.5f);
    EXPECT_EQ(list.VerticalScroller()->GetSize(), 0.25f);
    Press({2, 3});
    // Scrolled by 15, the row that starts at 15 lies at the top, so the press has the same
    // coordinates in the row as in the window. The update rectangle below is in the list's own
    // coordinates and therefore starts at 15.
    EXPECT_EQ(row.lastPoint, (DPoint{2, 3}));
    ColorAt({});
    EXPECT_EQ(list.lastUpdate, (DRect{0, 15, 10, 10}));

    list.VerticalScroller()->SetPosition(1.0f);
    Settle();
    // The scroller's end means a scroll of 30, which puts the row at 15 - 30.
    EXPECT_EQ(row.AbsoluteOrigin().y, -15);
}

TEST_F(ViewTest, AChildThatWasHiddenStaysHiddenWhenItsParentReturns)
{
    Probe& parent = Add("parent", {0, 0, 10, 10});
    Probe& shown = Add(parent, "a", {0, 0, 5, 5});
    Probe& hidden = Add(parent, "b", {0, 0, 5, 5});
    // The second view is hidden on its own before the parent is. It gets no second "hidden" and no
    // "shown", and though it lies in front, the press passes to the first.
    hidden.Hide();
    parent.Hide();
    EXPECT_FALSE(shown.IsVisible());
    parent.Show();
    Press({2, 2});
    EXPECT_EQ(TakeLog(), "b hidden; a hidden; parent hidden; a shown; parent shown; a down; ");
}

TEST_F(ViewTest, APressGoesToTheFrontmostViewStrictlyUnderIt)
{
    Probe& parent = Add("parent", {0, 0, 20, 20});
    Add(parent, "back", {2, 2, 8, 8});
    Add(parent, "front", {5, 5, 8, 8});
    // Both children lie under (6, 6), and the one added later gets it. The last point is exactly
    // on the left edge of "back", which does not count as inside, so it goes to the parent.
    for (const DPoint point : {DPoint{3, 3}, {6, 6}, {2, 3}})
        Press(point);
    EXPECT_EQ(TakeLog(), "back down; front down; parent down; ");

    // An intercepting parent hears the press before its child, which still gets it. Listening as
    // well brings the parent presses outside its frame, but no second call for the one inside.
    parent.SetInterceptsMouse(true);
    Press({6, 6});
    parent.SetMouseListener(true);
    Press({6, 6});
    Press({30, 25});
    EXPECT_EQ(TakeLog(), "parent down; front down; parent down; front down; parent down; ");
}

TEST_F(ViewTest, TracksThePointerAndTakesDrops)
{
    Probe& view = Add("v", {5, 5, 5, 5});
    view.SetTrackMouseOver(true);
    for (const DPoint point : {DPoint{6, 6}, {7, 7}, {20, 20}, {21, 21}})
        Move(point);
    EXPECT_EQ(TakeLog(), "v enter; v move; v move; v exit; v move; ");

    // Listening while the pointer leaves must not leave the view on the window's list.
    Move({6, 6});
    view.SetMouseListener(true);
    Move({20, 20});
    view.SetMouseListener(false);
    TakeLog();
    Click({20, 20});
    EXPECT_EQ(TakeLog(), "");

    // Letting go over the view ends the drag there: the view hears the release first and then
    // receives the message that was dragged along.
    mWindow->BeginDrag({}, std::make_shared<DBitmapContext>(2, 2), 1, {}, MakeMessage(1, {{"cargo", "riff"}}));
    Release({6, 6});
    EXPECT_EQ(TakeLog(), "v up; v drop riff; ");
}

TEST_F(ViewTest, TheWheelReachesACapturingViewOnlyWhereItCanBeSeen)
{
    Probe& view = Add("v", {5, 5, 5, 5});
    // The wheel is not delivered without capture, even inside the view. With capture, a point
    // beyond the view's right edge at 10 is still refused, and so is one inside once the view is
    // hidden.
    Wheel({6, 6}, 20);
    view.SetMouseCapture(true);
    Wheel({11, 6}, 20);
    EXPECT_EQ(TakeLog(), "");
    Wheel({6, 6}, 20);
    view.Hide();
    Wheel({6, 6}, 20);
    EXPECT_EQ(TakeLog(), "v wheel; v hidden; ");
}

TEST_F(ViewTest, ADetachedViewHearsNothingMoreFromTheWindow)
{
    Probe& parent = Add("parent", {0, 0, 10, 10});
    Probe& child = Add(parent, "child", {0, 0, 5, 5});
    // Each of these calls makes the window send something to the child. Removing the parent has to
    // end them all, though the child itself is not the view being removed.
    child.SetTimer(true);
    child.SetKeyFocus(true);
    child.SetMouseCapture(true);
    child.SetTrackMouseOver(true);
    Move({2, 2});
    // The tree is kept so that a call arriving by mistake would show up in the log instead of
    // reaching a deleted view.
    const auto removed = mWindow->RootView().RemoveView(&parent);
    TakeLog();

    Click({2, 2});
    Wheel({2, 2}, 20);
    Type("a");
    Tick();
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ViewTest, AHandlerMayDeleteTheViewThatWasToComeNext)
{
    Probe& parent = Add("parent", {0, 0, 10, 10});
    Probe& child = Add(parent, "child", {0, 0, 5, 5});
    parent.SetInterceptsMouse(true);
    // The parent hears the press before the child, and its handler drops the returned pointer,
    // which deletes the view that was next in line. The press must then end without a "child
    // down".
    parent.onMouseDown = [&] { parent.RemoveView(&child); };
    Press({2, 2});
    EXPECT_EQ(TakeLog(), "parent down; child detached; ");

    Probe& first = Add(parent, "first", {0, 0, 5, 5});
    Probe& second = Add(parent, "second", {5, 0, 5, 5});
    std::unique_ptr<DView> removed;
    // Hiding goes through the children in order, and here the first takes the second away. That
    // one is detached but must not be told that it is hidden.
    first.onHidden = [&] { removed = parent.RemoveView(&second); };
    parent.Hide();
    EXPECT_EQ(TakeLog(), "first hidden; second detached; parent hidden; ");
}

TEST_F(ViewTest, EveryPaintDrawsAllThatItMeetsClippedToTheParent)
{
    Probe& parent = Add("parent", {0, 0, 10, 10});
    // The child reaches to 15, beyond the parent's edge at 10, so the paint at (12, 12) must be
    // cut off. The view added next lies wholly outside the parent and must not be drawn at all.
    Probe& child = Add(parent, "child", {5, 5, 10, 10});
    Add(parent, "outside", {11, 0, 2, 2});
    Fill(parent, kBlue);
    Fill(child, kGreen);
    EXPECT_EQ(ColorAt({2, 2}), kBlue);
    EXPECT_EQ(TakeLog(), "parent draw; child draw; child over; parent over; ");
    EXPECT_FALSE(child.IsDirty());
    EXPECT_EQ(ColorAt({7, 7}), kGreen);
    EXPECT_NE(ColorAt({12, 12}), kGreen);

    // An opaque child can be repainted by itself, so the parent stays clean. Once the child is
    // transparent, what lies behind it has to be painted again, and the parent becomes dirty too.
    child.Invalidate();
    EXPECT_FALSE(parent.IsDirty());
    TakeLog();
    parent.Handle(MakeMessage(kMsgDrawRect, {{kKeyDrawRect, DRect{0, 0, 10, 10}}}));
    EXPECT_EQ(TakeLog(), "parent draw; child draw; child over; parent over; ");
    child.SetTransparent(true);
    child.InvalidateRect({0, 0, 1, 1});
    EXPECT_TRUE(parent.IsDirty());
}

TEST_F(ViewTest, PlacesABackgroundImage)
{
    DBitmapContext image(2, 2);
    DGraphicsState green;
    green.fillColor = kGreen;
    image.PushState(green);
    image.FillRect({0, 0, 2, 2});
    image.PopState();
    Probe& view = Add("v", {10, 10, 10, 10});
    view.Background().drawn = true;
    view.Background().image = &image;

    // For each placement, covered is a point that the image must reach and bare one that it must
    // leave alone. The bare point for Stretched lies just past the view's right edge at 20.
    const struct {
        ImagePlacement placement;
        DPoint covered, bare;
    } cases[] = {{ImagePlacement::TopLeft, {10.1f, 10.1f}, {11, 11}},
                 {ImagePlacement::Centred, {15, 15}, {13, 13}},
                 {ImagePlacement::Stretched, {15, 15}, {21, 15}},
                 {ImagePlacement::StretchedAcross, {15, 11}, {11, 15}},
                 {ImagePlacement::StretchedDown, {11, 15}, {15, 11}}};
    for (const auto& [placement, covered, bare] : cases) {
        view.Background().placement = placement;
        EXPECT_EQ(ColorAt(covered), kGreen) << static_cast<int>(placement);
        EXPECT_NE(ColorAt(bare), kGreen) << static_cast<int>(placement);
    }
}

TEST_F(ViewTest, FollowsAnAliasAndLetsGoOfATargetThatIsRemoved)
{
    auto* first = mApp.MakeChild<DStringNode>("first", "");
    auto* second = mApp.MakeChild<DStringNode>("second", "");
    auto* alias = mApp.MakeChild<DAliasNode>("alias", first);
    Probe& view = Add("v", {});
    // The target is an alias, but the view reports the path of the node that the alias stands for,
    // and reports again when the alias is turned to another node.
    view.Handle(MakeMessage(kMsgSetTarget, {{kKeyTarget, alias}}));
    alias->SetTarget(second);
    // The change of target has to be delivered before the values are set, so that the first node's
    // new value goes unheard.
    Settle();
    first->SetValue("unheard");
    second->SetValue("heard");
    Settle();
    // Destroying the node that the alias leads to must also clear the view's target, which logs
    // the entry with an empty path.
    mApp.DestroyChild(second);
    Settle();
    EXPECT_EQ(TakeLog(), "v target .app.first; v target .app.second; v value; v target ; ");
    EXPECT_EQ(view.Target(), nullptr);
}

} // namespace
} // namespace marrowfen::test
