#pragma once

// The round trip through the simulated camcorder in the whole program. The parent makes three
// DV clips with ffmpeg and the settings of a DV PAL user; the child ("--session camera") makes a
// project of them, sets the marks on the produce page's camera tab, plays the marked range to
// the camcorder while it records, winds the tape back, renders the same marks to a DV AVI file
// and captures the tape back on the capture page; the parent then compares the capture with the
// render, frame by frame.

#include <QString>
#include <QStringList>

class ZRSBMainWindow;

namespace camerascenario {

/// The settings file at `path` as the render scenario's DV PAL user leaves it, with segments as
/// large as the tape and captures into `mediaFolder`. False when it cannot be written.
bool writeSettings(const QString& path, const QString& mediaFolder);

/// The child's part, in the window once it is up: the media lie beside the file dialog's answer
/// (CLIPSTEAD_TEST_SAVE_AS), where the render goes too. Tells on the standard output what it did
/// and the files it left.
void run(ZRSBMainWindow& window);

/// The parent's part: checks the child's report `lines` and compares the capture with the
/// render in `folder`.
void checkRoundTrip(const QStringList& lines, const QString& folder);

} // namespace camerascenario
