#pragma once

#include <QString>

/// Whether the files of a render can be written under the name the user chose.
namespace rendername {

enum class Problem {
    None,
    /// A line break or another control character: the settings that keep the produced file and
    /// the lists that name segments are lines of text, and such a name is no name a user means.
    ControlCharacter,
    /// The longest file the render writes (a segment, under its pending name while it is
    /// written) would pass what the folder allows for one name.
    TooLong,
};

/// `path`: the file the render writes (folder, name and the format's extension); `segmented`:
/// the format writes "<stem>NN.avi" segments beside it, "<stem>" being `path` without its
/// extension.
Problem check(const QString& path, bool segmented);

/// The question before a render replaces the file that stands under `path`: for one file the
/// produce page's question; for a DV list (`segmented`) naming segments the render may write over
/// (as many as it writes), one that names the list and those segments (a few names, then "and N
/// more"). Translated in the produce page's context.
QString overwriteQuestion(const QString& path, bool segmented);

/// The status bar's line after a render whose files took free names beside files that stood
/// under the names they were to take (`kept`, full paths): it names those files (a few, then "and
/// N more") and where the render went (`written`). Translated in the produce page's context.
QString keptFilesText(const QStringList& kept, const QString& written);

} // namespace rendername
