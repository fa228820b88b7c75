#pragma once

#include <QString>
#include <QStringList>

/// What Add Files finds out about the files the user chose without the engine, and the message
/// about those it did not add. Texts go through the media page's translation. Reentrant.
namespace chosenfiles {

/// Why `path` cannot be a clip: it does not exist, is no file, cannot be read, is empty, or is
/// a segment list that cannot be read (the reader says why) or whose segments are all gone.
/// Empty when it may be one (the engine's import decides).
QString refusalOf(const QString& path);

/// Why the engine's import may have refused `path`, when the file says so without the engine:
/// a picture larger than the import decodes (its size and the largest). Empty otherwise.
QString importRefusalOf(const QString& path);

/// The line of the message for the file `path` not added because of `why`.
QString notAddedLine(const QString& path, const QString& why);

/// The message naming the files not added, one `lines` entry each: a few, then how many more.
QString notAddedMessage(const QStringList& lines);

} // namespace chosenfiles
