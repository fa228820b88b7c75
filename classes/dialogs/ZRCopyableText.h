#pragma once

class QMessageBox;

/// Lets the user take a message box's text: it can be selected with the mouse, Ctrl+C copies the
/// selection or, with none, the whole message, and every copy of the box's text reaches the
/// clipboard as shown, without the zero-width spaces `wrappableText` puts into long names. What
/// this adds belongs to the box and goes with it. GUI thread only.
void makeTextCopyable(QMessageBox& box);
