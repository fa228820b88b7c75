#include "engine/script/ZRWholeProject.h"

#include "engine/script/ZRProjectText.h"
#include "script/ScriptLexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

// Whether a real literal ("1.5e400", "2.0f") is beyond the largest double: the language reads
// it as 0. One too small for a double reads as 0 or nearly, which it is.
bool realOverflows(std::string_view written) {
    double value = 0.0;
    const char* end = written.data() + written.size();
    if (std::from_chars(written.data(), end, value).ec != std::errc::result_out_of_range)
        return false;
    // The power of ten of the first significant digit, with the exponent's (its digits are
    // capped: a value out of range has a large one anyway).
    const size_t e = written.find_first_of("eE");
    const std::string_view mantissa = written.substr(0, e);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return false;
    long power = first < point ? long(point - first) - 1 : -long(first - point);
    if (e != std::string_view::npos) {
        size_t at = e + 1;
        const bool negative = at < written.size() && written[at] == '-';
        if (at < written.size() && (written[at] == '-' || written[at] == '+')) ++at;
        long exponent = 0;
        for (; at < written.size() && written[at] >= '0' && written[at] <= '9'; ++at)
            exponent = std::min(exponent * 10 + (written[at] - '0'), 100000L);
        power += negative ? -exponent : exponent;
    }
    return power > 0;
}

// A decimal literal the language would wrap modulo 2^32 (or a real one past the largest
// double or float): the number the file gives is not the number the setting would get. Only
// -2147483648 takes one more than the largest integer, behind its minus.
std::optional<Unfinished> findNumberOutOfRange(std::string_view text) {
    int line = 1;
    bool afterMinus = false;
    for (size_t pos = 0;;) {
        ScriptToken token;
        const size_t next = scriptNextToken(text, pos, line, token);
        if (token.kind == ScriptTokenKind::End || next <= pos) return std::nullopt;
        std::string_view written = text.substr(token.begin, next - token.begin);
        bool outOfRange = false;
        if (token.kind == ScriptTokenKind::Integer) {
            std::string_view digits = written;
            while (digits.size() > 1 && digits.front() == '0')
                digits.remove_prefix(1);
            const std::string_view limit = afterMinus ? "2147483648" : "2147483647";
            outOfRange =
                digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit);
        } else if (token.kind == ScriptTokenKind::Double || token.kind == ScriptTokenKind::Float) {
            outOfRange = realOverflows(written) ||
                         (token.kind == ScriptTokenKind::Float && !std::isfinite(token.value.f));
        }
        if (outOfRange)
            return Unfinished{line, "the number " + std::string(written) + " is out of range"};
        afterMinus = token.kind == ScriptTokenKind::Operator && token.op == ScriptOp::Subtract;
        pos = next;
    }
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Whether the text holds nothing the language runs: comments and blanks only.
bool holdsOnlyComments(std::string_view text) {
    int line = 1;
    ScriptToken token;
    scriptNextToken(text, 0, line, token);
    return token.kind == ScriptTokenKind::End;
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
    if (isBlank(body)) return Unfinished{1, "the file is empty: it holds no project"};
    if (std::optional<Unfinished> number = findNumberOutOfRange(text)) return number;
    // Comments alone (a file's head line and nothing after it) make no project either: run,
    // they would open as an empty one.
    const std::optional<Unfinished> onlyComments =
        holdsOnlyComments(body)
            ? std::optional<Unfinished>(
                  Unfinished{1, "the file holds nothing but comments: it holds no project"})
            : std::nullopt;
    if (!body.starts_with(kOpeningLineStart)) return onlyComments;
    // The writer's last line ends its objects: a copy cut short anywhere before lacks it. What
    // follows it was added afterwards and runs like the rest.
    for (size_t from = 0; from < body.size();) {
        size_t end = body.find('\n', from);
        if (end == std::string_view::npos) end = body.size();
        if (isClosingLine(body.substr(from, end - from))) return onlyComments;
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
