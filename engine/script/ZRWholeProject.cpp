#include "engine/script/ZRWholeProject.h"

#include "engine/script/ZRProjectText.h"

#include <algorithm>

namespace zrproject {
namespace {

int lineAt(std::string_view text, size_t offset) {
    return 1 + int(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

// "// Projectfile contains N timeline objects and M effects", blanks at either end allowed.
bool isClosingLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    if (!line.starts_with(kClosingLineStart)) return false;
    line.remove_prefix(kClosingLineStart.size());
    const auto number = [&line] {
        const size_t digits = line.find_first_not_of("0123456789");
        if (digits == 0 || line.empty()) return false;
        line.remove_prefix(digits == std::string_view::npos ? line.size() : digits);
        return true;
    };
    if (!number() || !line.starts_with(" timeline objects and ")) return false;
    line.remove_prefix(std::string_view(" timeline objects and ").size());
    return number() && line == " effects";
}

} // namespace

std::string_view withoutEndOfFileMarks(std::string_view text) {
    const size_t last = text.find_last_not_of(std::string_view(" \t\r\n\x1a", 5));
    const size_t kept = last == std::string_view::npos ? 0 : last + 1;
    return text.find('\x1a', kept) == std::string_view::npos ? text : text.substr(0, kept);
}

std::optional<Unfinished> findUnfinished(std::string_view text) {
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        return Unfinished{lineAt(text, nul), "the file holds binary data, not project text"};

    const std::string_view body = withoutByteOrderMark(text);
    if (!body.starts_with(kOpeningLineStart)) return std::nullopt;
    // The writer's last line ends its objects: a copy cut short anywhere before lacks it. What
    // follows it was added afterwards and runs like the rest.
    for (size_t from = 0; from < body.size();) {
        size_t end = body.find('\n', from);
        if (end == std::string_view::npos) end = body.size();
        if (isClosingLine(body.substr(from, end - from))) return std::nullopt;
        from = end + 1;
    }
    size_t end = body.find_last_not_of(" \t\r\n");
    end = end == std::string_view::npos ? 0 : end + 1;
    const size_t start = body.rfind('\n', end ? end - 1 : 0);
    const size_t from = start == std::string_view::npos ? 0 : start + 1;
    return Unfinished{lineAt(text, text.size() - body.size() + from),
                      "the project ends before its closing line: the file was cut short"};
}

} // namespace zrproject
