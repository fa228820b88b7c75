#pragma once

// Moving and copying objects along and between the timeline's tracks by hand, in the whole
// program under a window manager. The parent makes the media with ffmpeg; the child
// ("--session moves") puts them on the tracks in its maximised window and then answers the
// parent's commands on its standard input: where a time of a track lies on the screen, a cut, a
// save. The parent drags as a hand does, with xdotool, and reads the saved project back after
// each drag.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;
class ZRSBMainWindow;

namespace dragscenario {

/// The media of the project, made in `folder`: "A.avi", "B.avi" and "C.avi" (four seconds of DV
/// PAL each, of other pictures, with sound), "still.jpg" and the four-second sound "tone.wav".
/// False when ffmpeg failed.
bool makeMedia(const QString& folder);

/// The child's part, in the window once it is up (the settings chose DV PAL): the media lie in the folder
/// CLIPSTEAD_TEST_MEDIA names, the project is saved under the file dialog's answer
/// (CLIPSTEAD_TEST_SAVE_AS). Puts A, B, C and the still on VIDEO in that order and the sound at 0
/// on AUDIO3, tells "ready", and answers each line of its standard input until "quit":
/// "point <track> <seconds>" with "point <x> <y>" (the screen point of that time in the middle of
/// the track's row, or "point none" when it does not show), "split <seconds>" with "split yes" or
/// "split no" (the clip of VIDEO at that time is cut there, as the knife does), "save" with
/// "saved yes" or "saved no".
void run(ZRSBMainWindow& window);

/// The objects of the PAL project saved at `path`, in the order of the tracks VIDEO, TITLES, AUDIO2,
/// AUDIO3, each as "<track> <start in seconds> <file name>", by start within a track.
QStringList placesIn(const QString& path);

/// The parent's part: with the child `program` ready, drags in turn with xdotool (started with
/// `environment`), and after each drag checks the project saved at `project`, object by object.
void dragAndCheck(QProcess& program, const QProcessEnvironment& environment,
                  const QString& project);

} // namespace dragscenario
