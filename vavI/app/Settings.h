#pragma once

#include "foundation/DMessage.h"
#include "foundation/files/DPreferences.h"

namespace marrowfen {

/// Everything that the user's preferences hold now.
inline DMessagePtr UserSettings()
{
    return DPreferences::Instance()->GetUserSettings();
}

/// Stores one preference: a string or a number.
template <class Value>
void StoreSetting(std::string_view key, const Value& value)
{
    DPreferences::Instance()->SetUserSettings(MakeMessage(kMsgReadState, {{key, value}}));
}

} // namespace marrowfen
