#pragma once

#include <cstdint>

namespace marrowfen {

/// What a menu item or a dialog's control reports when it is used: four characters, the first in the top byte.
using DCommandId = uint32_t;

constexpr DCommandId CommandId(const char (&text)[5])
{
    DCommandId id = 0;
    for (int i = 0; i < 4; ++i)
        id = id << 8 | static_cast<unsigned char>(text[i]);
    return id;
}

constexpr DCommandId kNoCommand = 0;

// Each of these closes a dialog.
constexpr DCommandId kButtonOK = CommandId("ok  ");
constexpr DCommandId kButtonNot = CommandId("not!");
constexpr DCommandId kButtonYes = CommandId("yes ");
constexpr DCommandId kButtonNo = CommandId("no  ");
constexpr DCommandId kButtonCancel = CommandId("cncl");
constexpr DCommandId kButtonHelp = CommandId("help");

// The items of the menu bar.
constexpr DCommandId kMenuAbout = CommandId("abou");
constexpr DCommandId kMenuHelp = CommandId("ahlp");
constexpr DCommandId kMenuNew = CommandId("new ");
constexpr DCommandId kMenuOpen = CommandId("open");
constexpr DCommandId kMenuSave = CommandId("save");
constexpr DCommandId kMenuSaveAs = CommandId("svas");
constexpr DCommandId kMenuQuit = CommandId("quit");

} // namespace marrowfen
