#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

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

/// The files a finished render leaves for the browser: `written`, the file the engine reports
/// (for a DV render the list, which plays its segments as one), then, for a format that splits
/// its output into files of their own beside it (`numbered`), those that follow it:
/// "<stem>02.<ext>", "<stem>03.<ext>" and on while they stand, <stem> being `written` without
/// its extension. A file of such a name last written before `started` is no part of the render,
/// and none after it either.
QStringList producedFiles(const QString& written, bool numbered, const QDateTime& started);

} // namespace rendername
