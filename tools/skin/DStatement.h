#pragma once

#include "Geometry.h"

#include <map>
#include <string>
#include <vector>

namespace marrowfen::skin {

/// One line of a description, with the lines indented under it. Resources/skin/README.md describes the language.
class DStatement {
public:
    using Options = std::map<std::string, std::string>;

    /// Reads a description, with its `include` and `with` lines already resolved. Throws if it is malformed.
    static std::vector<DStatement> ReadFile(const std::string& path);

    const std::string& Kind() const { return mKind; }
    const std::vector<DStatement>& Children() const { return mChildren; }
    const std::vector<std::string>& Texts() const { return mTexts; }
    const std::vector<double>& Numbers() const { return mNumbers; }

    /// The bare words, numbers and quoted texts are each counted on their own. Asking for a missing one throws.
    const std::string& Word(size_t index) const;
    double Number(size_t index) const;
    const std::string& Text(size_t index) const;

    /// The first two numbers, moved by the offset of the `include` that brought this line in.
    Point Place() const;
    /// The first four numbers; with three, a square.
    Rect Box() const;

    /// Whether the line has this flag (`+dark`) or option (`size=12`).
    bool Has(const std::string& name) const { return mOptions.contains(name); }
    std::string Option(const std::string& name, const std::string& fallback = {}) const;
    double NumberOption(const std::string& name, double fallback) const;

    /// Throws an error that names this line.
    [[noreturn]] void Fail(const std::string& reason) const;

private:
    static DStatement Parse(const std::string& line, const std::string& location);
    static std::vector<DStatement> Resolve(std::vector<DStatement> statements, const std::string& folder);
    void AddToken(const std::string& token);
    void Inherit(const Options& options, Point offset);

    std::string mLocation;
    std::string mKind;
    std::vector<std::string> mWords;
    std::vector<double> mNumbers;
    std::vector<std::string> mTexts;
    Options mOptions;
    Point mOffset;
    std::vector<DStatement> mChildren;
};

} // namespace marrowfen::skin
