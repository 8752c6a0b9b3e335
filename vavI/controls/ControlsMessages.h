#pragma once

namespace marrowfen {

// Item keys of the messages that begin and end an edit.
inline constexpr char kKeyControlNode[] = "controlnode";
inline constexpr char kKeyPanel[] = "panel";

// Item keys of a label's request that its panel move the editing on.
inline constexpr char kKeyOldView[] = "oldview";
inline constexpr char kKeyNextView[] = "nextview";

/// In a text button's command: the page to open when nobody takes the command.
inline constexpr char kKeyUrl[] = "url";

// Keys of a control description.
inline constexpr char kKeyControlName[] = "Name";
inline constexpr char kKeyOnString[] = "OnString";
inline constexpr char kKeyOffString[] = "OffString";

} // namespace marrowfen
