/*
 * Turns the choices of the target node into a tree of entries, shows the tree as a native menu and
 * selects the picked entry on the node. A choice's index travels along: it is stored in the entry,
 * becomes the menu id, and is turned back into an index when the menu closes. The wait runs the
 * main loop, so the target is looked up again afterwards.
 */
#include "windowing/DPopupMenu.h"

#include "foundation/StringUtilities.h"
#include "foundation/parameters/DControlStringNode.h"
#include "windowing/MainLoop.h"
#include "windowing/platform/Desktop.juce.h"

namespace marrowfen {

namespace {

/// JUCE keeps the id 0 for a dismissed menu.
constexpr int kFirstItemId = 1;

// Walks down from the root, reusing entries of the same name and adding the ones that are lacking.
// The result refers into the tree and holds only until the next insertion.
DPopupMenu::Item& AddItemPath(DPopupMenu::Item& root, const DStringList& pieces)
{
    DPopupMenu::Item* item = &root;
    for (const std::string& piece : pieces) {
        auto& children = item->children;
        const auto found =
            std::find_if(children.begin(), children.end(), [&](const auto& child) { return child.name == piece; });
        item = found != children.end() ? &*found : &children.emplace_back(DPopupMenu::Item{piece});
    }
    return *item;
}

juce::PopupMenu CreateMenu(const DPopupMenu::Item& item)
{
    juce::PopupMenu menu;
    // Ids are unique across submenus because they come from the choice index: choice 4 has id 5 at
    // any depth.
    for (const DPopupMenu::Item& child : item.children)
        if (child.children.empty())
            menu.addItem(kFirstItemId + child.choiceIndex, ToJuce(child.name));
        else
            menu.addSubMenu(ToJuce(child.name), CreateMenu(child));
    return menu;
}

std::optional<int> TrackMenu(const DPopupMenu::Item& root, DPoint screenPoint)
{
    PrepareDesktop();
    // The menu hangs below the area that it is given.
    const juce::Rectangle<int> anchor(static_cast<int>(screenPoint.x), static_cast<int>(screenPoint.y) - 1, 1, 1);
    // Shared with the callback, so that the result has a place for as long as either side needs
    // it.
    const auto chosenId = std::make_shared<std::optional<int>>();
    CreateMenu(root).showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(anchor),
                                   [chosenId](int id) { *chosenId = id; });
    MainLoop::RunUntil([&] { return chosenId->has_value(); });
    return **chosenId < kFirstItemId ? std::nullopt : std::optional(**chosenId - kFirstItemId);
}

} // namespace

DPopupMenu::Item DPopupMenu::BuildItems() const
{
    std::vector<std::string> choices;
    if (auto* target = mTarget->Get<DControlStringNode>())
        target->GetChoices(choices);

    Item root;
    for (size_t index = 0; index < choices.size(); ++index)
        AddItemPath(root, Tokenize(choices[index], mSeparator)).choiceIndex = static_cast<int>(index);
    return root;
}

std::optional<std::string> DPopupMenu::Popup(DPoint screenPoint)
{
    MainLoop::AssertMainThread("DPopupMenu::Popup");
    const Item root = BuildItems();
    if (root.children.empty())
        return std::nullopt;

    const std::weak_ptr<DNodeRef> watched = mTarget;
    // Kept for comparison only and never dereferenced, as the node may be gone by then.
    const DNode* const offered = mTarget->Address();
    const std::optional<int> choice = TrackMenu(root, screenPoint);

    const auto target = watched.lock();
    auto* node = target ? target->Get<DControlStringNode>() : nullptr;
    if (!choice || node != offered)
        return std::nullopt;
    std::vector<std::string> choices;
    node->GetChoices(choices);
    node->SetIndex(*choice);
    return *choice < std::ssize(choices) ? std::optional(choices[*choice]) : std::nullopt;
}

} // namespace marrowfen
