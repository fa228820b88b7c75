#pragma once

#include <string>
#include <string_view>

/// The text forms of project files.
///
/// Names and options in string literals. Files written before this form held a name or a file
/// name byte for byte and turned a line feed, a double quote and a tab of any text into "xNx",
/// "xHx" and "xTx" (a title's lines, mostly), which the loader turned back everywhere. That
/// cannot tell "mixTxt.avi" from "mi<tab>t.avi": the clip came back as a black stand-in. No
/// letter-based marker can be both unambiguous and read by the old rule, and most old files hold
/// no marker at all, so a file says which form it is: the writer puts
/// `zrSetSetting( "Texts As Written", 1 );` at its head (kTextsAsWritten) and writes every name
/// and option with the language's own escapes only (`escapeLiteral`: \\ \" \n \r \t), which
/// the lexer takes back byte for byte, whatever letters the text holds. A run without that
/// line (every file written before, and a file written by hand without it) reads its texts by
/// the old rule (`decodeText`), exactly as before; where that rule names no file that the
/// text as written does, the engine takes the text as written (see the host functions), so an
/// old file that lost a clip to the rule gets it back. Files of this form read by an older
/// program lose nothing but the marker letters they always lost: their line feeds, quotes and
/// tabs arrive as such, which the old rule leaves alone.
namespace zrproject {

/// The setting that says a project's names and options are as written (value 1); it is read
/// by the host functions, not stored in the timeline.
inline constexpr const char* kTextsAsWritten = "Texts As Written";

/// How the first line of a project the engine writes starts (the engine's version follows).
inline constexpr std::string_view kOpeningLineStart =
    "// Timeline Configuration File, written by Veltrane VideoEditing Engine v";
/// How its last line starts: "// Projectfile contains N timeline objects and M effects".
inline constexpr std::string_view kClosingLineStart = "// Projectfile contains ";

/// The old rule: turns every "xNx", "xHx" and "xTx" into a line feed, a double quote and a tab,
/// in that order (files without kTextsAsWritten).
std::string decodeText(std::string_view text);
/// The text as the lexer's escapes read it back byte for byte: backslash, double quote, line
/// feed, carriage return and tab are written as escapes.
std::string escapeLiteral(std::string_view text);
/// A real number in the %.6g form, with ".0" before a bare exponent ("1.0e-05") so that it
/// reads back as a real literal (with all its digits where six would round past the largest
/// double); a value that is not finite is written 0.
std::string realText(double value);
/// A real number in the %.6e form ("1.000000e-01"); a value that is not finite is written as 0.
std::string scientificText(double value);

} // namespace zrproject
