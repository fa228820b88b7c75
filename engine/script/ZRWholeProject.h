#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Whether a project file's text is whole: the interpreter runs a text only up to its first NUL
/// byte and lets its last statement end at the end of the text, so a file cut short or one that
/// is no text at all would otherwise run "successfully" with part of a project or none.
namespace zrproject {

/// Where and why a text is not a whole project.
struct Unfinished {
    int line = 0;      ///< counted from 1
    std::string cause; ///< what the user is told ("the file ends inside a statement")
};

/// Nothing for a whole text; else the line and the cause of the first of these faults: a NUL
/// byte (binary data, not project text); a file the engine wrote (its first line the writer's)
/// whose last line is not the writer's closing line, complete; a last statement that neither
/// `;` nor `}` ends (a literal left open ends there too). An empty text is whole: it holds an
/// empty project.
std::optional<Unfinished> findUnfinished(std::string_view text);

} // namespace zrproject
