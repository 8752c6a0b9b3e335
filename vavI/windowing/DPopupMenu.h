#pragma once

#include "foundation/DNodeRef.h"
#include "foundation/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace marrowfen {

class DNode;

/// Offers the choices of a `DControlStringNode` as a menu. A separator in a choice opens a submenu. Main thread only.
class DPopupMenu {
public:
    struct Item {
        std::string name;
        /// An entry with children opens a submenu, and cannot be chosen itself.
        std::vector<Item> children = {};
        int choiceIndex = 0;
    };

    DPopupMenu() = default;
    DPopupMenu(const DPopupMenu&) = delete;
    DPopupMenu& operator=(const DPopupMenu&) = delete;

    /// The node may go at any time. Any other kind of node has no choices.
    void SetTarget(DNode* node) { *mTarget = node; }
    void SetSeparator(char separator) { mSeparator = separator; }
    char GetSeparator() const { return mSeparator; }

    /// Shows the menu with its top left at a point in screen pixels, waits, selects what was picked on the target and
    /// gives it. Ticks go on meanwhile, so this object and its owner may be gone when the call returns; nothing is
    /// selected then, nor when the target has changed.
    std::optional<std::string> Popup(DPoint screenPoint);

    /// The tree that `Popup` would show. The root is not an entry.
    Item BuildItems() const;

private:
    /// Shared so that a running `Popup` can tell whether this object still exists.
    std::shared_ptr<DNodeRef> mTarget = std::make_shared<DNodeRef>();
    char mSeparator = '.';
};

} // namespace marrowfen
