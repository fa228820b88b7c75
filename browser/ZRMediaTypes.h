#pragma once

#include <QString>

/// The file types the media import reads, by extension, kept in one table by kind (video,
/// sound, picture): whatever names them (Add Files' filter) is made from it. Reentrant.
namespace mediatypes {

/// The Add Files dialog's filter: all media, then video, sound and picture files, a few picture
/// types of their own, then all files; one filter a line.
QString addFilesFilter();

} // namespace mediatypes
