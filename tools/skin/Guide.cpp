/*
 * Builds the web guide from the same description that draws the help panel. One pass over the
 * backdrops gathers the list of links and the chapters side by side, so both have the same order
 * and anchors, and the two texts then replace their marks in the page.
 */
#include "Guide.h"

#include <stdexcept>

namespace marrowfen::skin {
namespace {

std::string Escaped(const std::string& text)
{
    std::string html;
    // This is enough for text between tags. Quotes stay as they are, so the result must not go
    // into an attribute.
    for (const char c : text)
        html += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
    return html;
}

const DStatement* FindChild(const DStatement& block, const std::string& kind)
{
    // The first line of that kind is taken. The pointer leads into the block's own children and is
    // valid only as long as they are.
    for (const DStatement& line : block.Children())
        if (line.Kind() == kind)
            return &line;
    return nullptr;
}

void Replace(std::string& page, const std::string& mark, const std::string& html)
{
    // Only the first occurrence is replaced, so a page should hold each mark once.
    const size_t at = page.find(mark);
    if (at == std::string::npos)
        throw std::runtime_error("the guide's page lacks " + mark);
    page.replace(at, mark.size(), html);
}

} // namespace

std::string WriteGuide(const std::vector<DStatement>& helpPanel, std::string page)
{
    std::string contents, chapters;
    int number = 0;
    for (const DStatement& backdrop : helpPanel) {
        if (backdrop.Kind() != "backdrop")
            continue;
        // The number goes up before the checks below, so a skipped backdrop leaves a gap: if the
        // second has no title, the anchors are topic1 and topic3.
        const std::string anchor = "topic" + std::to_string(++number);
        const DStatement* title = FindChild(backdrop, "title");
        const DStatement* articles = FindChild(backdrop, "articles");
        if (!title || !articles)
            continue;

        const std::string name = Escaped(title->Text(0));
        contents += "<a href=\"#" + anchor + "\">" + name + "</a>\n";
        chapters += "<h2 id=\"" + anchor + "\">" + name + "</h2>\n<section>\n";
        for (const DStatement& article : articles->Children())
            chapters +=
                "<article><h3>" + Escaped(article.Text(0)) + "</h3><p>" + Escaped(article.Text(1)) + "</p></article>\n";
        chapters += "</section>\n";
    }
    Replace(page, "@CONTENTS@", contents);
    Replace(page, "@CHAPTERS@", chapters);
    return page;
}

} // namespace marrowfen::skin
