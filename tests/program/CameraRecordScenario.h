#pragma once

// Records on the camera tab in the whole program, each taken back from the tape on the capture
// page and compared with a render of the same frames, frame by frame and sample by sample.
//
// "camera-records" (the round trip's media and settings): Record in "Browser" mode with no file
// chosen, then "Timeline"; the EDIT page's knob moved to 00:00:02.00 and PRODUCE shown again;
// a record from there with room on the tape for 150 frames, which runs out; the whole timeline
// rendered as DV; the tape taken back from where the record began.
//
// "camera-ntsc" (`makeNtscMedia`, `writeNtscSettings`, a simulated NTSC tape of 70 seconds
// with drop-frame time code): a timeline of over a minute of NTSC DV recorded from its start and
// rendered with "DV-AVI NTSC"; the tape (the frames the camcorder recorded, as raw DV) against
// the render, and the status line's times against the timeline and the tape.

#include <QString>
#include <QStringList>

class ZRSBMainWindow;

namespace camerascenario {

/// The child's part of "camera-records", in the window once it is up (media beside the file
/// dialog's answer, CLIPSTEAD_TEST_SAVE_AS). Tells what it did and the files it left.
void runRecords(ZRSBMainWindow& window);
/// The parent's checks of "camera-records" on the child's `lines` and the files in `folder`.
void checkRecords(const QStringList& lines, const QString& folder);

/// Two NTSC DV clips of 33 seconds (pictures and a tone each) in `folder`.
bool makeNtscMedia(const QString& folder);
/// The settings of a DV NTSC user capturing into `mediaFolder`, at `path`.
bool writeNtscSettings(const QString& path, const QString& mediaFolder);
/// The tape "camera-ntsc" needs (CLIPSTEAD_SIMULATED_TAPE).
inline constexpr const char* kNtscTape = "ntsc,70,df";
void runNtsc(ZRSBMainWindow& window);
void checkNtsc(const QStringList& lines, const QString& folder);

} // namespace camerascenario
