#pragma once

#include <string>

namespace marrowfen {

/// True for http and https addresses and for the application's own help file. Addresses also come from songs and
/// peers, and the desktop would run anything that it is asked to open.
bool IsOpenableURL(const std::string& address);

/// Shows an address in the default browser, if it is openable. Reports nothing. Any thread.
void OpenURLInBrowser(const std::string& address);

} // namespace marrowfen
