/*
 * Loads the palette and the symbols once, in the constructor, into maps that later lookups only
 * read. Colours are checked and turned into fractions while loading, and symbols become finished
 * SVG text. The lookups share Find, which throws when a name is missing.
 */
#include "DTheme.h"

#include <stdexcept>

namespace marrowfen::skin {
namespace {

template <class T>
const T& Find(const std::map<std::string, T>& table, const std::string& name, const char* what)
{
    const auto found = table.find(name);
    if (found == table.end())
        throw std::runtime_error(std::string("there is no ") + what + " named " + name);
    // This refers into the table itself, so a typeface or symbol that is handed out lasts no
    // longer than the theme.
    return found->second;
}

Colour ReadColour(const DStatement& line)
{
    const std::string& code = line.Word(1);
    // Only capital digits pass. The check has to come first, since it leaves stoi nothing to
    // reject: #FF8000 then gives 1, 128 / 255 and 0.
    if (code.size() != 7 || code[0] != '#' || code.find_first_not_of("0123456789ABCDEF", 1) != std::string::npos)
        line.Fail("write a colour as #RRGGBB");
    const auto channel = [&](size_t at) { return std::stoi(code.substr(at, 2), nullptr, 16) / 255.0; };
    return {channel(1), channel(3), channel(5)};
}

std::string SymbolDocument(const DStatement& symbol)
{
    const std::string side = std::to_string(DTheme::kSymbolField);
    // With a field of 32 the view box is -16 -16 32 32. That puts the origin in the middle, so
    // paths are drawn around 0,0 and a turn spins the symbol in place.
    const std::string corner = std::to_string(-DTheme::kSymbolField / 2);
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' stroke-linecap='round' stroke-linejoin='round' "
                      "fill-rule='evenodd' viewBox='" +
                      corner + " " + corner + " " + side + " " + side + "'>";
    for (const DStatement& part : symbol.Children()) {
        svg += "<path d='" + part.Text(0) + "' transform='rotate(" + symbol.Option("turn", "0") + ")'";
        if (part.Kind() == "stroke")
            svg += " fill='none' stroke='black' stroke-width='" + part.Option("width", "1.3") + "'";
        else if (part.Kind() != "fill")
            part.Fail("a symbol is made of fill and stroke lines");
        svg += "/>";
    }
    return svg + "</svg>";
}

} // namespace

DTheme::DTheme(const std::string& skinFolder, const std::string& fontFolder)
{
    for (const DStatement& line : DStatement::ReadFile(skinFolder + "/palette.txt")) {
        // Of two lines with the same name the first one counts, because emplace leaves an existing
        // entry alone.
        if (line.Kind() == "colour")
            mColours.emplace(line.Word(0), ReadColour(line));
        else if (line.Kind() == "font")
            mTypefaces.emplace(line.Word(0), DTypeface(fontFolder + "/" + line.Word(1)));
        else
            line.Fail("the palette is made of colour and font lines");
    }
    for (const DStatement& symbol : DStatement::ReadFile(skinFolder + "/symbols.txt"))
        mSymbols.emplace(symbol.Word(0), SymbolDocument(symbol));
}

Colour DTheme::FindColour(const std::string& name) const
{
    const size_t slash = name.find('/');
    // Without a slash, substr takes the whole name and the colour keeps the alpha it was stored
    // with.
    Colour colour = Find(mColours, name.substr(0, slash), "colour");
    if (slash != std::string::npos)
        colour.alpha = std::stod(name.substr(slash + 1)) / 100;
    return colour;
}

const DTypeface& DTheme::FindTypeface(const std::string& name) const
{
    return Find(mTypefaces, name, "font");
}

const std::string& DTheme::FindSymbol(const std::string& name) const
{
    return Find(mSymbols, name, "symbol");
}

} // namespace marrowfen::skin
