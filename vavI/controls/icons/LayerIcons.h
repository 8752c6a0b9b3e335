#pragma once

#include <string>

// An icon's value may come from a song or a peer, so it only ever names a stock picture or a musician's own.

namespace marrowfen {

class DBitmap;

/// The file of the stock picture that a value names by its file name or its full path; empty for any other value.
std::string StockIconPath(const std::string& icon);

/// Whether a value is the reference or the address of a musician's picture.
bool IsUserIcon(const std::string& icon);

/// Loads a stock picture's file or a musician's picture. The bitmap is left empty when that fails, or has to wait for
/// a download: then the answer is true, and the caller asks again later.
bool LoadIconOrWait(const std::string& icon, DBitmap& picture);

} // namespace marrowfen
