#pragma once

#include <QString>

#include <span>

/// The file types the media import reads, by extension: the one list whatever names them (Add
/// Files' filter) is made from. Reentrant.
namespace mediatypes {

enum class Kind { Video, Audio, Picture };

struct Type {
    const char* extension; ///< upper case, without the dot
    Kind kind;
};

/// Every type, in the order the filter names them.
std::span<const Type> all();

/// The Add Files dialog's filter: all media, then video, sound and picture files, a few picture
/// types of their own, then all files; one filter a line.
QString addFilesFilter();

} // namespace mediatypes
