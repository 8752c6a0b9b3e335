#pragma once

#include <string>

namespace marrowfen {

class DWindow;

/// True for http and https addresses and for the application's own help file. Addresses also come from songs and
/// peers, and the desktop would run anything that it is asked to open.
bool IsOpenableURL(const std::string& address);

/// The address of the help file that comes with the application, at an anchor if one is given.
std::string HelpFileURL(const std::string& anchor = {});

/// Shows an address in the default browser, if it is openable. Where no browser can be started or takes it, the
/// address is reported as an error, for the musician to open by hand. Any thread.
void OpenURLInBrowser(const std::string& address);

/// Asks the question over the window, and opens the address on a yes. Waits for the answer.
void AskToLaunchBrowser(const std::string& question, const std::string& address, DWindow* parent);

} // namespace marrowfen
