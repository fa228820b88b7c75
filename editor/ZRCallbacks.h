#pragma once

#include "editor/ZREngineEvents.h"
#include "engine/api/IZRCallbacks.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class IZRObject;
class IZRPos;
class QObject;
struct IZRCallbacks;

/// The functions the program puts into the engine's callback table. They reach the program
/// through `appState()`. The message, progress, editor-data and 5001 entries run on the GUI
/// thread; frameRendered and event 5000 come from the background renderer and only hand over to
/// the `ZRFrameRelay`; deleteObjectUserData runs on whichever thread destroys the object.

/// Fills the program's entries; objectInserted, createUserData and scriptInfo stay null.
void fillCallbacks(IZRCallbacks& table);

/// "kind: text" to the splash screen while one exists; dropped otherwise.
void showEngineMessage(const char* kind, const char* text);
/// Shows the frame, position and recompression in the status bar, hands the position to the
/// produce page; false once a stop was requested.
bool reportExportProgress(int frame, int total, IZRPos* position, bool recompressing);
/// Hands a stored frame's position to the relay.
void postFrameRendered(IZRPos* position);
/// Prints the engine's debug line as it is (never as a format).
void printEngineDebug(const char* text);
/// Releases an object's user data through the process-wide timeline's factory.
void deleteObjectUserData(intptr_t value);
/// Rebuilds an object's user data from its editor data text.
void parseEditorData(IZRObject* object, const char* text);
/// The editor data text of an object; valid until the next call.
const char* writeEditorData(IZRObject* object);
/// Keeps the last line a script handed out: a project file that failed says there where it
/// stopped and why. GUI thread.
void keepScriptOutput(const char* text);
/// That line, emptied; null when none came since the last call.
QString takeScriptOutput();
/// The format lines ("Video Dimensions", "Framerate", "Audio Settings") the last project file
/// run left out, as the engine named them with 5005, emptied; empty when it left out none or no
/// run said so since the last call. The project's loader completes the format from them before
/// the notice is shown. GUI thread.
QStringList takeFormatLinesNotSet();
/// Posts one load notice to the main window (while there is one). GUI thread.
void postLoadNotice(ZRLoadFailedEvent::What what, const QString& text);
/// Drops the load notices posted to the main window and not yet shown: a load that failed
/// left no project for them to speak of.
void discardLoadNotices();
/// 5000 halts the background renderer's users; 5001 (an object that failed to load), 5002 (a
/// transition whose module is missing), 5003 (an effect whose module is missing) and 5004 (an
/// object the project placed on no track) and 5005 (format lines a project file left out, also
/// kept for `takeFormatLinesNotSet`) go to the main window's load notice; other codes do
/// nothing.
void postEngineEvent(int code, const char* text);

/// The splash screen that engine messages go to, or null, and `show`, which shows a line on it.
/// Held weakly: once `splash` is destroyed, `show` is no longer called.
void setSplashScreen(QObject* splash, std::function<void(const QString&)> show);

/// The engine's event codes.
inline constexpr int kRendererHaltedCode = kEventStoreFailed;
inline constexpr int kLoadFailedCode = kEventObjectMissing;
inline constexpr int kTransitionMissingCode = kEventTransitionMissing;
inline constexpr int kEffectMissingCode = kEventEffectMissing;
inline constexpr int kObjectNotPlacedCode = kEventObjectNotPlaced;
inline constexpr int kFormatNotSetCode = kEventFormatNotSet;
