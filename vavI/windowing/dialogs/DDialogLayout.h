#pragma once

#include "windowing/DCommandId.h"

#include <string>
#include <vector>

namespace marrowfen {

enum class DControlKind {
    /// Wraps, and makes the dialog as tall as it needs.
    Text,
    EditField,
    /// An edit field that shows dots.
    MaskedField,
    /// Read-only, `lines` high.
    ScrollingText,
    CheckBox,
    RadioGroup,
    PopUp,
    /// `lines` high. Selecting a row sends `command`; a double click sends `openCommand`, or else presses the default
    /// button.
    List,
    /// A button in a row of its own.
    InlineButton,
    /// The rest stand along the bottom edge, in the order of the table: side buttons on the left.
    SideButton,
    Button,
    /// The one that Return presses.
    DefaultButton
};

/// One row of a dialog's table. Write it with designated initialisers.
struct DDialogControl {
    DControlKind kind = DControlKind::Text;
    /// How the dialog addresses the control; 0 if it never does.
    int number = 0;
    /// Stands in a column to the left of the control. Without one, a control takes the whole width, except that
    /// check boxes and inline buttons line up with the captioned rows.
    std::string caption = {};
    /// The contents of a text or field, or the title of a button or check box.
    std::string text = {};
    /// Sent to `HandleCommand` whenever the user presses, changes or edits the control.
    DCommandId command = kNoCommand;
    /// Of a radio group, pop-up or list.
    std::vector<std::string> items = {};
    /// What `GetValue` answers at first. A radio group starts at 1 at the least.
    int value = 0;
    int lines = 1;
    DCommandId openCommand = kNoCommand;
};

/// A dialog as a table. Rows are stacked from the top and measured, so a table holds no coordinates.
struct DDialogLayout {
    std::string title;
    /// In pixels; widened if the buttons need it.
    int width = 440;
    std::vector<DDialogControl> controls = {};
};

} // namespace marrowfen
