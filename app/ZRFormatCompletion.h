#pragma once

#include "output/ZRProfileDialog.h"

#include <QString>
#include <QStringList>

#include <optional>

/// A project holds the whole format of one profile or the format its file gives in full: never a
/// mix of some lines of a file and the rest of another format (a DV PAL project without its
/// "Framerate" line opened as 720 x 576 at 29.97, which no profile makes, and was saved so).
/// A file that leaves format lines out takes the profile that agrees with the lines it has.
/// Pure functions.

/// What a project file gave of its format: the values of its format lines, and which it left out.
struct ZRFileFormat {
    int width = 0, height = 0; ///< "Video Dimensions"
    double frameRate = 0.0;    ///< "Framerate"
    int sampleRate = 0;        ///< the first value of "Audio Settings"
    bool hasFrame = false, hasRate = false, hasSound = false;
};

/// The profile whose whole format a project takes, with the file's own values where it has them.
struct ZRFormatChoice {
    int profile = 0;
    bool ntsc = true;
    ZRProfileDialog::Format format;
};

/// The first profile whose format agrees with every format line `file` has, looked for in this
/// order: the first-start profile (DVD) in NTSC and then in PAL, then the profile dialog's
/// profiles in its order, each in NTSC and then in PAL. A rate of 30 agrees with NTSC, as
/// projects of the round rate were saved. Its format keeps the file's own frame rate. A file
/// without format lines takes the first-start profile; nothing when no profile agrees.
std::optional<ZRFormatChoice> completeFileFormat(const ZRFileFormat& file);

/// Why no profile completes `file`, whose lines `missing` are left out: what the file says, what
/// it leaves out, and that no profile makes what it says.
QString formatCompletionRefusal(const ZRFileFormat& file, const QStringList& missing);

/// "DV PAL: 720 x 576 at 25 frames a second with 48000 Hz sound", for the notice that names the
/// format a project took.
QString profileFormatText(int profile, bool ntsc, int width, int height, double frameRate,
                          int sampleRate);
