#pragma once

#include "platform/system/RecordingRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace segments {

/// A multi-file segment list: the play order of the segment files of one capture or export.
///
/// The file is 8-bit text. Line 1 is the magic, "OVMP" for MPEG program-stream segments or
/// "OVDV" for DV AVI segments; each further line names a segment. Reading drops carriage
/// returns, cuts each line at its first ";", drops surrounding blanks, skips lines equal to
/// "OVMP", and keeps only the file-name part ("/" and "\" both separate folders, for lists
/// written on Windows), joined to the list's own folder, so an entry never names a file outside
/// it. Entries whose name part is empty, "." or ".." or holds a NUL are skipped. Names are the
/// bytes as stored.
///
/// A name that this plain form cannot give back (one holding ";", "\", a line break or a
/// leading or trailing blank, "OVMP", or one in quotes) is written in quotes instead: '"', the
/// name with each control byte, '"' and "%" as "%" and two upper-case hexadecimal digits, '"'.
/// A line that is such a quoted name followed by nothing but blanks or by ";" reads as that name
/// whole (only "/" separates a folder there); every other
/// line reads as before, so lists in the plain form read as they always did.
///
/// The written form is the magic, then per segment "\r\n", the name (plain when it reads back
/// so, else quoted), "; " and the size in bytes in decimal, with no line end after the last
/// entry.
/// Thread-safety: a value; separate lists are independent.
class ZRSegmentList {
public:
    enum class Kind { Mpeg, DV };

    struct Entry {
        std::string name; ///< the bare file name
        std::string path; ///< the list's folder, "/" and the name
    };

    /// Reads the list at `listPath`; nothing, with `*error` set, when it cannot be read or does
    /// not begin with a magic. A list without entries reads as an empty list.
    static std::optional<ZRSegmentList> read(const std::string& listPath, std::string* error);
    /// Reads `text` as a list lying in `folder` (no trailing "/").
    static std::optional<ZRSegmentList> parse(std::string_view text, const std::string& folder,
                                              std::string* error);

    Kind kind() const { return m_kind; }
    const std::vector<Entry>& entries() const { return m_entries; }
    /// The entries' paths that name a regular, non-empty file, in order: the segments a reader
    /// plays (missing and empty ones are passed over).
    std::vector<std::string> readableSegments() const;

    static const char* magic(Kind kind) { return kind == Kind::Mpeg ? "OVMP" : "OVDV"; }
    /// How a list writes the bare name `name`: the name itself when it reads back so, else in
    /// quotes (see the class).
    static std::string entryText(std::string_view name);
    /// The written form of a list of (bare name, size) pairs.
    static std::string format(Kind kind, const std::vector<std::pair<std::string, int64_t>>& items);
    /// Writes the list of `segmentPaths` (each listed by its bare name and its current size; a
    /// file that cannot be found has size 0) to `path` itself. False when it cannot be written
    /// whole: then `path` holds an unfinished list.
    [[nodiscard]] static bool writeFile(const std::string& path, Kind kind,
                                        const std::vector<std::string>& segmentPaths);
    /// Like `writeFile`, but through a temporary file beside `listPath` that replaces it only
    /// once written whole: on failure the old list stays as it was.
    [[nodiscard]] static bool rewrite(const std::string& listPath, Kind kind,
                                      const std::vector<std::string>& segmentPaths);

    /// Where a DV render to the list `listPath` writes its segments: "<stem>NN.avi" (NN from
    /// "01", two digits at least), <stem> being `listPath` without its extension.
    static std::string dvSegmentStem(const std::string& listPath);
    /// The segments a DV render to `listPath` may replace with its own (as many as it writes)
    /// when `listPath` stands as a DV list (the user agreed to replace the list, and they are its
    /// content): the entries that stand as regular files under a name the render may give a
    /// segment ("<stem>NN.avi" or a free name of it, "<stem>NN (n).avi"). Empty for anything
    /// else under `listPath`.
    static std::vector<Entry> replacedByDvRender(const std::string& listPath);

    /// Writes a new list for `listPath` as `rewrite` does, but never over a file: when a file
    /// stands under the name, the list takes the first free one ("<stem> (2)<ext>"). `name` is
    /// the name taken. With `records`, the list is a capture's: its record stays, keeping
    /// `stopError` (the errno that stopped the capture, 0 none), until the caller has listed the
    /// capture, and is added to `records`; a list that cannot take a name stays under its
    /// pending one, recorded, for the next start to name.
    [[nodiscard]] static bool writeNew(const std::string& listPath, Kind kind,
                                       const std::vector<std::string>& segmentPaths,
                                       std::string& name,
                                       std::vector<platform::RecordingRecord>* records = nullptr,
                                       int stopError = 0);

private:
    Kind m_kind = Kind::Mpeg;
    std::vector<Entry> m_entries;
};

/// The bare file name of `path`: what follows its last "/" (or "\" when `backslash`).
std::string_view fileNamePart(std::string_view path, bool backslash);

} // namespace segments
