#pragma once

class QLabel;
class QMessageBox;
class QWidget;

/// Lets the user take a message box's text: it can be selected with the mouse, Ctrl+C copies the
/// selection or, with none, the whole message, and every copy of the box's text reaches the
/// clipboard as shown, without the zero-width spaces `wrappableText` puts into long names nor the
/// joiners that keep a number with its unit. What this adds belongs to the box and goes with it.
/// GUI thread only.
void makeTextCopyable(QMessageBox& box);

/// The same for a box of the program's own making that shows its message in `label`, a child of
/// `box`: Ctrl+C anywhere in the box copies the label's selection or, with none, its whole text.
void makeTextCopyable(QWidget& box, QLabel& label);

/// Makes every message box the application shows from now on copyable as `makeTextCopyable`
/// does, those Qt's own dialogs open too (the file dialog's warnings and questions). The program
/// calls it once its application object exists; further calls do nothing.
void makeEveryMessageBoxCopyable();
