/*
 * Gives the window services the program's own dialogs: each one runs modally, and its answer is
 * read back once it has closed. The notifier sends critical messages to the window services' error
 * box, parented to the main window held in appState.
 */
#include "app/ZRProgramServices.h"

#include "app/ZRAboutDialog.h"
#include "app/ZRLauncher.h"
#include "editor/ZRAppState.h"
#include "output/BPSWarning.h"
#include "output/Wren80Warning.h"
#include "output/ZRProfileDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>

int ZRProgramServices::runProfileDialog(ZRProfileDialog& dialog) {
    return dialog.exec();
}

ZRWindowServices::WarningAnswer ZRProgramServices::runBitrateWarning(QWidget* parent) {
    BPSWarning warning(parent, nullptr, true);
    // Accepted is read from exec(). The checkbox is read afterwards, while the dialog object still
    // lives on this stack frame.
    const bool accepted = warning.exec() == QDialog::Accepted;
    settle();
    return {accepted, warning.m_checkBox->isChecked()};
}

ZRWindowServices::WarningAnswer ZRProgramServices::runWren80Warning(QWidget* parent) {
    Wren80Warning warning(parent, nullptr, true);
    const bool accepted = warning.exec() == QDialog::Accepted;
    settle();
    return {accepted, warning.m_checkBox->isChecked()};
}

void ZRProgramServices::showAbout(QWidget* parent) {
    // The about box deletes itself when it closes.
    QPointer<ZRAboutDialog> about = new ZRAboutDialog(parent, "zraboutdialog");
    // Events run for at most 500 ms before exec(). The QPointer is checked because the dialog may
    // already have deleted itself.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 500);
    if (about) about->exec();
    settle();
}

bool ZRProgramServices::startProgram(const QString& program, const QStringList& arguments,
                                     const QString& workingFolder) {
    // The launcher's result is passed on unchanged.
    return ZRLauncher::current().startDetached(program, arguments, workingFolder);
}

void ZRProgramNotifier::critical(const QString& caption, const QString& text) {
    // The parent is whatever appState().mainWindow holds when the message comes.
    ZRWindowServices::current().critical(appState().mainWindow, caption, text);
}
