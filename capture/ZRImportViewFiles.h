#pragma once

#include "platform/system/RecordingRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

/// Where the capture page puts a capture on disk and under which name: the file type of a
/// device class, the name check of the file-name box, names in use and the next free one, and
/// the removal of old captures and empty leftovers, and the segments of captures cut short.
/// Names are compared literally (no wildcard characters), as the file system spells them.
/// Reentrant; the file operations touch only the given folder, never its subfolders, and only
/// regular files (finding captures cut short reads the program's records of its own files and
/// changes only those files).
namespace capturefiles {

/// A capture cut short that was not kept: its file (absolute), why, and whether it is tried
/// again at the next start (it could not be read, completed or given its name: its record
/// stays) or not (it holds nothing the program can read: it is the user's file from now on).
/// `completed`: it was completed where it lies and only its name could not be given (its folder
/// did not allow the rename): it is kept under its pending name.
struct CaptureNotKept {
    QString path;
    QString why;
    bool triedAgain = true;
    bool completed = false;
};

/// The capture file extension (without the dot) of a video device class: 0, 1 and 16 "avi",
/// 2 "ovl", 4 "mvl", any other "ovl".
QString extensionForClass(int deviceClass);
/// The file dialog filter of a video device class.
QString dialogFilterForClass(int deviceClass);

/// True when `name` may be a capture's base name: not empty and none of "*", "?", ":", ".",
/// "\" and "/" (nor control characters), so that the capture stays inside its folder.
bool acceptsBaseName(const QString& name);
/// `text` without a capture extension (".avi", ".ovl", ".mpg", ".mpeg", ".mvl", any case):
/// everything from the last dot is cut when the text ends with one of them.
QString withoutCaptureExtension(const QString& text);

/// True when `name` is one of the free names a file named `base` takes beside a file that
/// stands under its own: `base` + " (n)" with n a number from 2 on.
bool isFreeNameOf(const QString& name, const QString& base);

/// True when `folder` holds an entry named `base` + "." + anything, or `base` + two characters
/// + "." + anything, or `base` + a segment number past 99 + "." + anything (the numbered
/// segments of a capture).
bool nameInUse(const QString& folder, const QString& base);
/// The first name after `base` not in use in `folder`: four trailing digits are the counter
/// (else 0), which counts up; at 10000 it restarts at 0 with "a" appended to the stem. Each
/// candidate is the stem and the counter in four digits.
QString nextFreeName(const QString& folder, const QString& base);

/// The regular files of `folder` that a capture named `base` would write over, by name:
/// `base` with ".avi", ".ovl", ".mvl" or ".mpg", and `base` with a segment number (two digits,
/// or more without a leading zero) and ".avi" or ".mpg". Other files that merely share the
/// stem are not.
QStringList filesAtStake(const QString& folder, const QString& base);
/// How a capture the start kept had ended, as a phrase after "a capture" ("cut short when the
/// program ended", "stopped because the disk space was exhausted", ...): from how its writer
/// left it, as the program's records say.
QString keptCause(const platform::RecordingEnd& end);
/// The question before a capture writes over `atStake`, the files of `folder` under its
/// name: the file's path, or for several the folder and a few of their names, so that the box
/// keeps the size of the screen however many segments there are. Those of them in `kept`, kept
/// from a capture the start found, are named as such first, with how each ended (`causes`, by
/// name: a `keptCause`; "cut short when the program ended" for a name it lacks).
QString overwriteQuestion(const QString& folder, const QStringList& atStake,
                          const QStringList& kept = {}, const QHash<QString, QString>& causes = {});
/// The status line that lists the captures `paths` the start kept: a few file names and how
/// many more, on one line, with how they ended (`causes`, by path, as for `overwriteQuestion`).
QString unfinishedCapturesNote(const QStringList& paths,
                               const QHash<QString, QString>& causes = {});
/// The message that names the captures cut short that were not kept (a few, with why, and how
/// many more) and says that they stay as they are, those that are tried again at the next start
/// apart from those that hold nothing the program can read, and those completed but kept under
/// their pending names apart from those that could not be completed.
QString notKeptMessage(const QList<CaptureNotKept>& notKept);
/// Deletes the regular files `names` of `folder` (what the user agreed to). Returns how many
/// went.
int removeFiles(const QString& folder, const QStringList& names);
/// Deletes the empty (0-byte) files of `folder` with a capture extension (".avi", ".ovl",
/// ".mvl", ".mpg") that a capture of this program created and left; empty files the user made
/// stay. Returns how many went.
int removeEmptyCaptureFiles(const QString& folder);
/// Deletes `path` when it is an empty file a capture of this program created and left, its
/// writer gone. True when it went.
bool removeEmptyOwnFile(const QString& path);

/// What `takeUnfinishedCaptures` found.
struct UnfinishedCaptures {
    /// The captures kept, recordings of their own from now on that the program can read
    /// (absolute paths), sorted.
    QStringList kept;
    /// How each capture kept had ended (`keptCause`), by its path.
    QHash<QString, QString> causes;
    /// The others, each left as it is, by path.
    QList<CaptureNotKept> notKept;
    /// The program's records of the captures kept and of those not tried again, which
    /// `forgetTakenCaptures` lets go: a file of its own (a segment), or the pending name of a
    /// file that took its name.
    std::vector<platform::RecordingRecord> records;
};
/// The segments a capture of this program wrote but never finished (the program was killed
/// while recording, or the writer could not close them): non-empty files it created with a segment
/// extension (".avi", ".mpg") that are still its own, and the files a capture wrote under a pending
/// name, which take their own names now (or a free one beside a file that came under it). An AVI
/// file among them is completed, so that it plays in full (platform/aviwriter/AviCompletion.h), an
/// MPEG segment ended as a whole program stream (platform/segments/MpegCompletion.h); one that
/// holds no frame and no sound (no whole pack) is removed. A file its writer still writes (another
/// copy of the program records into it) is passed over. Empty segments are left to
/// `removeEmptyCaptureFiles`. So are the captures a run finished and named but ended before it
/// listed them: a segment list among them (".ovl", ".mvl") is kept for the segments it names, which
/// are not kept apart.
///
/// Made whole and named, they are recordings, but their records stay until
/// `forgetTakenCaptures`, once the caller has listed them and saved the list: a start stopped
/// before that finds them again, whole already, and keeps them then.
UnfinishedCaptures takeUnfinishedCaptures();
/// Lets the records of `found` go: its captures are found no more.
void forgetTakenCaptures(const UnfinishedCaptures& found);

} // namespace capturefiles
