#pragma once

#include "DStatement.h"
#include "DTypeface.h"

namespace marrowfen::skin {

struct Colour {
    double red = 0, green = 0, blue = 0, alpha = 1;
};

/// What all pictures share, by name: the colours and fonts of palette.txt and the shapes of symbols.txt.
/// Asking for an unknown name throws.
class DTheme {
public:
    DTheme(const std::string& skinFolder, const std::string& fontFolder);

    /// "Chassis/16" is Chassis at 16% opacity.
    Colour FindColour(const std::string& name) const;
    const DTypeface& FindTypeface(const std::string& name) const;
    /// The symbol as an SVG document that is kSymbolField wide and high, with the symbol in its middle.
    const std::string& FindSymbol(const std::string& name) const;

    static constexpr int kSymbolField = 32;

private:
    std::map<std::string, Colour> mColours;
    std::map<std::string, DTypeface> mTypefaces;
    std::map<std::string, std::string> mSymbols;
};

} // namespace marrowfen::skin
