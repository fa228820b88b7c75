/*
 * Reads and writes segment lists. `parse` splits text into lines, requires the magic on the first
 * one, and turns each further line into a bare name through `entryName`, joined to the list's
 * folder. `read` checks the file's size first and then passes its bytes to `parse`. Writing runs
 * the other way: `format` writes each name through `entryText`, which keeps a name plain only when
 * `entryName` reads it back unchanged and quotes it otherwise. `writeFile` writes in place, while
 * `rewrite` and `writeNew` write to a path handed out by `PendingFiles` and publish it only after
 * `writeFile` succeeds.
 */
#include "platform/segments/ZRSegmentList.h"

#include "platform/system/PendingFiles.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace segments {

namespace {

// A list names a few thousand segments at most; anything far larger is not a list.
constexpr int64_t kMaxListBytes = 16 * 1024 * 1024;

// Strips spaces, tabs and carriage returns from both ends; line feeds never reach here because
// `parse` splits on them. For example, " \ta b\r" gives "a b".
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Gives -1 both when `stat` fails and when the path is not a regular file, such as a directory, so
// callers treat both as missing. `stat` follows symbolic links.
int64_t regularFileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return int64_t(info.st_size);
}

// "a/b.lst" gives "a" and "b.lst" gives ".". "/b.lst" gives "", so that `parse`'s folder + "/" +
// name yields "/name" rather than "//name".
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "";
    return path.substr(0, slash);
}

// Bytes a quoted name writes as "%XX": what would end the line or the quotes, and "%" itself.
bool escapedInQuotes(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '"' || c == '%';
}

// Accepts either letter case. The -1 for any other byte is what makes `unescaped` keep a "%" as it
// is.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "%XX" gives the byte XX; a "%" not followed by two hexadecimal digits stands for itself.
std::string unescaped(std::string_view text) {
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        // The three bytes must all lie inside the text: "50%" and "%4" stay literal, "a%22b" gives
        // a"b, and "%4g" stays "%4g" because 'g' is not a digit.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                name += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        name += text[i];
    }
    return name;
}

std::string quoted(std::string_view name) {
    // Always writes upper-case digits. A line feed (byte 10) gives "%" + digits[0] + digits[10] =
    // "%0A", and a"b gives "a%22b" inside the quotes.
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (escapedInQuotes(byte)) {
            text += '%';
            text += digits[byte >> 4];
            text += digits[byte & 15];
        } else {
            text += c;
        }
    }
    return text + "\"";
}

// No file is named "", "." or "..", nor with a NUL (a path holding one would name the file up to
// it).
bool isFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('\0') == std::string_view::npos;
}

// The name an entry line (without carriage returns) gives, or nothing for a line that names no
// segment. A name in quotes followed by nothing but blanks or by ";" is taken whole, "%XX"
// escapes decoded: lists name so what the plain form cannot hold (see the class). Otherwise the
// plain form: cut at the first ";", the name part after the last "/" or "\", trimmed.
std::optional<std::string> entryName(std::string_view line) {
    const std::string_view entry = trimmed(line);
    // A lone '"' is too short to hold both quotes and falls through to the plain form.
    if (entry.size() >= 2 && entry.front() == '"') {
        const size_t close = entry.find('"', 1);
        // Without a closing quote, `rest` is set to ";" only to keep the expression whole; the
        // `close` test below still sends the line to the plain form.
        const std::string_view rest = close == std::string_view::npos
                                          ? std::string_view(";")
                                          : trimmed(entry.substr(close + 1));
        // For `"a;b" ; 12`, `close` is 4 and `rest` is "; 12", so the name is a;b. `"a" x` fails
        // this test and is read in the plain form as `"a" x`.
        if (close != std::string_view::npos && (rest.empty() || rest.front() == ';')) {
            std::string name = unescaped(entry.substr(1, close - 1));
            // A folder in the name never leads out of the list's folder.
            name = std::string(fileNamePart(name, false));
            if (!isFileName(name)) return std::nullopt;
            return name;
        }
    }
    const std::string_view plain = trimmed(entry.substr(0, entry.find(';')));
    // Skips a repeated "OVMP" on any line after the first; "OVDV" is not skipped.
    if (plain.empty() || plain == "OVMP") return std::nullopt;
    // Only the name counts: a path in the list never leads out of the list's folder.
    const std::string_view name = trimmed(fileNamePart(plain, true));
    if (!isFileName(name)) return std::nullopt;
    return std::string(name);
}

} // namespace

// Tests the round trip on the line as `format` would write it, with "; " and a size appended.
// "a;b" reads back "a", " x" reads back "x", and "OVMP" reads back nothing, so each of these is
// quoted.
std::string ZRSegmentList::entryText(std::string_view name) {
    // Reading drops every carriage return before it looks at a line.
    const std::string plain(name);
    // A line feed would split the entry into two lines, so such a name is quoted before any
    // round-trip test.
    if (plain.find_first_of("\r\n") != std::string::npos) return quoted(name);
    const std::optional<std::string> read = entryName(plain + "; 0");
    return read && *read == plain ? plain : quoted(name);
}

// With `backslash`, "a/b\c" gives "c"; without it, it gives "b\c". A path with no separator is
// returned whole.
std::string_view fileNamePart(std::string_view path, bool backslash) {
    const size_t slash = path.find_last_of(backslash ? "/\\" : "/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<ZRSegmentList> ZRSegmentList::parse(std::string_view text, const std::string& folder,
                                                  std::string* error) {
    ZRSegmentList list;
    bool first = true;
    // The `first` test makes an empty text still reach the magic check, so "" fails as "not a
    // segment list" instead of reading as an empty list.
    while (!text.empty() || first) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a line feed: `end` is npos, `text` becomes empty, and the loop
        // stops after this line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        std::string cleaned;
        for (const char c : line)
            if (c != '\r') cleaned += c;
        if (first) {
            first = false;
            // The whole first line, with carriage returns removed, must equal the magic; a
            // trailing blank makes it fail.
            if (cleaned == "OVMP") {
                list.m_kind = Kind::Mpeg;
            } else if (cleaned == "OVDV") {
                list.m_kind = Kind::DV;
            } else {
                *error = "not a segment list (no \"OVMP\" or \"OVDV\" on its first line)";
                return std::nullopt;
            }
            continue;
        }
        std::optional<std::string> name = entryName(cleaned);
        if (!name) continue;
        // Duplicate names are kept, in list order, each with its own entry.
        std::string path = folder + "/" + *name;
        list.m_entries.push_back({std::move(*name), std::move(path)});
    }
    return list;
}

std::optional<ZRSegmentList> ZRSegmentList::read(const std::string& listPath, std::string* error) {
    // The size is checked before the file is opened, so a directory or an oversized file is never
    // read.
    const int64_t size = regularFileSize(listPath);
    if (size < 0) {
        *error = "cannot open the segment list '" + listPath + "'";
        return std::nullopt;
    }
    if (size > kMaxListBytes) {
        *error = "the segment list '" + listPath + "' is too large";
        return std::nullopt;
    }
    // Binary mode keeps carriage returns as bytes, and `parse` drops them itself.
    std::ifstream in(listPath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof; a stream that is neither good nor at eof failed to open or to
    // read.
    if (!in.good() && !in.eof()) {
        *error = "cannot read the segment list '" + listPath + "'";
        return std::nullopt;
    }
    return parse(text, folderOf(listPath), error);
}

// A size above 0 leaves out entries that are missing, not regular files, or empty.
std::vector<std::string> ZRSegmentList::readableSegments() const {
    std::vector<std::string> paths;
    for (const Entry& entry : m_entries)
        if (regularFileSize(entry.path) > 0) paths.push_back(entry.path);
    return paths;
}

// `format(Kind::Mpeg, {{"a.mpg", 10}})` gives "OVMP\r\na.mpg; 10". Each "\r\n" comes before its
// entry, so an empty `items` gives the bare magic.
std::string ZRSegmentList::format(Kind kind,
                                  const std::vector<std::pair<std::string, int64_t>>& items) {
    std::string text = magic(kind);
    for (const auto& [name, size] : items) {
        text += "\r\n";
        text += entryText(name);
        text += "; ";
        text += std::to_string(size);
    }
    return text;
}

bool ZRSegmentList::writeFile(const std::string& path, Kind kind,
                              const std::vector<std::string>& segmentPaths) {
    std::vector<std::pair<std::string, int64_t>> items;
    for (const std::string& segment : segmentPaths) {
        const int64_t size = regularFileSize(segment);
        // Only "/" is cut here, so a segment named "a\b" keeps its "\" and `entryText` quotes it.
        // A size of -1 for a missing file is written as 0.
        items.emplace_back(std::string(fileNamePart(segment, false)), size < 0 ? 0 : size);
    }
    const std::string text = format(kind, items);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose flushes: a full disk shows here if not before.
    return std::fclose(file) == 0 && written;
}

// "/cap/show.lst" gives "/cap/show". "/cap.d/show" stays as it is, because its last dot lies
// before the last slash.
std::string ZRSegmentList::dvSegmentStem(const std::string& listPath) {
    const size_t slash = listPath.find_last_of('/');
    const size_t dot = listPath.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return listPath.substr(0, dot);
    return listPath;
}

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<stem>NN.avi" or "<stem>NN (n).avi" for the bare stem `stem`.
bool isDvSegmentName(std::string_view name, std::string_view stem) {
    constexpr std::string_view extension = ".avi";
    // The strict "<=" leaves at least one byte between stem and extension, so the substrings below
    // always fit.
    if (name.size() <= stem.size() + extension.size() || name.substr(0, stem.size()) != stem ||
        name.substr(name.size() - extension.size()) != extension)
        return false;
    std::string_view rest = name.substr(stem.size(), name.size() - stem.size() - extension.size());
    if (const size_t open = rest.find(" ("); open != std::string_view::npos) {
        const std::string_view free = rest.substr(open + 2);
        if (free.size() < 2 || free.back() != ')' || !allDigits(free.substr(0, free.size() - 1)))
            return false;
        rest = rest.substr(0, open);
    }
    return rest.size() >= 2 && allDigits(rest);
}

} // namespace

// A read error is dropped, and the caller sees only an empty result.
std::vector<ZRSegmentList::Entry> ZRSegmentList::replacedByDvRender(const std::string& listPath) {
    std::vector<Entry> replaced;
    std::string error;
    const std::optional<ZRSegmentList> list = read(listPath, &error);
    if (!list || list->kind() != Kind::DV) return replaced;
    const std::string stem = dvSegmentStem(listPath);
    // `bareStem` is a view into `stem`, so `stem` must stay alive while the loop runs.
    const std::string_view bareStem = fileNamePart(stem, false);
    for (const Entry& entry : list->entries()) {
        struct stat info {};
        // `lstat` does not follow links, so an entry that is a symbolic link is never returned,
        // even when it points to a regular file.
        if (isDvSegmentName(entry.name, bareStem) && ::lstat(entry.path.c_str(), &info) == 0 &&
            S_ISREG(info.st_mode))
            replaced.push_back(entry);
    }
    return replaced;
}

bool ZRSegmentList::rewrite(const std::string& listPath, Kind kind,
                            const std::vector<std::string>& segmentPaths) {
    platform::PendingFiles pending;
    // An empty path means `PendingFiles` could not provide a place to write, so nothing is
    // written.
    const std::string path = pending.add(listPath);
    if (path.empty() || !writeFile(path, kind, segmentPaths)) return false;
    return pending.publish();
}

} // namespace segments

namespace segments {

bool ZRSegmentList::writeNew(const std::string& listPath, Kind kind,
                             const std::vector<std::string>& segmentPaths, std::string& name,
                             std::vector<platform::RecordingRecord>* records, int stopError) {
    platform::PendingFiles pending;
    if (records) {
        // Both settings are made before `add`, so the pending name they apply to is taken under
        // them.
        pending.setLeftover(platform::PendingFiles::Leftover::Kept);
        pending.setStopError(stopError);
    }
    const std::string path = pending.add(listPath, platform::PendingFiles::Taken::FreeName);
    if (path.empty() || !writeFile(path, kind, segmentPaths)) return false;
    if (!pending.publish()) return false;
    // `listPath` was the only file added, so the first published name is the list's.
    name = pending.published().front();
    if (records)
        for (const std::string& recorded : pending.recorded())
            records->push_back({platform::RecordingRecord::Kind::Pending, recorded});
    return true;
}

} // namespace segments
