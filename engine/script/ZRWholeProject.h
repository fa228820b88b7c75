#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Whether a project file's text is whole: the interpreter runs a text only up to its first NUL
/// byte, so a file that is no text at all would otherwise run "successfully" with part of a
/// project or none, and a project the engine wrote that lost its end would run as far as it
/// goes; an empty file would open as an empty project; a number too large would reach its
/// setting as another one. Whatever else a text holds is the interpreter's to judge when it
/// runs.
namespace zrproject {

/// Where and why a text is not a whole project.
struct Unfinished {
    int line = 0;      ///< counted from 1
    std::string cause; ///< what the user is told ("the file holds binary data, ...")
};

/// Nothing for a whole text; else the line and the cause of the first of these faults: a NUL
/// byte (binary data, not project text); no text but blanks (an empty file is no project); a
/// number the language would not read as written (a decimal integer beyond the 32-bit range,
/// which it wraps, or a real one beyond the largest double or float); a file the engine wrote
/// (its first line the writer's) that holds no complete closing line after it, the line the
/// writer ends its objects with; nothing but comments (a head line and no statement: no
/// project either). Text after the closing line (a comment, a statement added by hand) is part
/// of the project, and a last statement without `;` ends at the end of the text, as the
/// language has it.
std::optional<Unfinished> findUnfinished(std::string_view text);

/// `text` without the end-of-file marks (Ctrl-Z, 0x1A) an editor of another system may leave at
/// its end, and the blanks between and after them: they are no part of the script.
std::string_view withoutEndOfFileMarks(std::string_view text);

} // namespace zrproject
