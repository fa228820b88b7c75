#pragma once

#include <QString>

class IZRObject;
class QFontMetrics;
class IZRObjectFactory;

/// The status-bar text of an object's times, shown while the pointer is over it on the storyboard
/// or a track, and after a trim changed them: "[name] start: ... end: ... duration: ... mark-in:
/// ... mark-out: ...", the mark-out as the last frame used (the stored one is the frame after
/// it). Every time is the engine's own text of the frame it names. Empty without an object or a
/// factory (whose positions it borrows for the arithmetic).
QString clipStatusText(IZRObjectFactory* factory, IZRObject* object);

/// True for a status-bar text that describes an object's times: the text above, a track's trim
/// text ("[name]: start: ...") and a transition's ("Transition [name]: start: ..."). Such a text
/// goes stale with the next edit, where other status texts stand until replaced.
bool isObjectStatusText(const QString& text);

/// `text` as it fits `width` pixels in `metrics`: a description of an object's times wider than
/// that has the object's name shortened ("...", its folders before its file name) so that the
/// times stay whole; any other text, and one that fits, comes back as it is.
QString fittedObjectStatusText(const QString& text, const QFontMetrics& metrics, int width);
