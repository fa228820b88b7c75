#pragma once

#include <QString>

/// Where the shell's error messages go: the installed notifier (tests install one that records),
/// else the program's (set at start-up: the window's boxes), else a plain message box over the
/// main window whose text can be selected. GUI thread only.
class ZRNotifier {
public:
    virtual ~ZRNotifier() = default;

    /// An error with one OK button; `caption` and `text` are already translated.
    virtual void critical(const QString& caption, const QString& text) = 0;

    /// The notifier in use.
    static ZRNotifier& current();
    /// Sets the program's notifier (not owned; null for none), used when none is installed.
    static void setProgramNotifier(ZRNotifier* notifier);
    /// Installs `notifier` (not owned; null restores the message boxes) and returns the one
    /// installed before (null for the message boxes).
    static ZRNotifier* install(ZRNotifier* notifier);
};
