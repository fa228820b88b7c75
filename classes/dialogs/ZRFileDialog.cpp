#include "classes/dialogs/ZRFileDialog.h"

#include "classes/dialogs/ZRFileFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QTreeView>

#include <algorithm>

namespace {

// Sets the dialog's filters. The dialog reads its patterns from the name filter text; where that
// text had to carry other patterns than the display name shows, the list of the widget-based
// dialog is relabelled so the user still sees the display name.
void applyFilters(QFileDialog& dialog, const QString& filter) {
    const QList<ZRFileFilter> filters = convertFileFilter(filter);
    dialog.setNameFilters(fileDialogNameFilters(filters));
    if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < filters.size() && i < combo->count(); ++i)
            combo->setItemText(i, filters[i].displayName);
    }
}

// The detail view's size, type and date columns fit their longest entry and the name takes the
// rest: at the base dialog's fixed widths sizes and dates were cut ("29....KiB").
void fitDetailColumns(QFileDialog& dialog) {
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details) return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 460));
}

// `name` as typed into `dialog`'s name box, as a path: "~" is the home folder, a relative name lies
// in the dialog's folder.
QString resolvedName(const QFileDialog& dialog, const QString& name) {
    QString path = QDir::fromNativeSeparators(name);
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir(dialog.directory()).absoluteFilePath(path);
}

// The folder the dialog shows, as the messages name it.
QString shownFolder(const QFileDialog& dialog) {
    return QDir::toNativeSeparators(dialog.directory().absolutePath());
}

// Why the typed names (each as typed, with the path it resolves to) are no files to open; empty
// when every one is a file. The names stand as typed, not between quotes, which a name may hold.
QString openProblem(const QFileDialog& dialog, const QStringList& names, const QStringList& paths) {
    QStringList missing;
    for (qsizetype i = 0; i < names.size() && i < paths.size(); ++i) {
        const QFileInfo info(paths[i]);
        if (!info.exists())
            missing.append(names[i]);
        else if (!info.isFile())
            return QCoreApplication::translate("ZRFileDialog",
                                               "%1 is not a file that can be opened.")
                .arg(names[i]);
    }
    if (missing.isEmpty()) return {};
    if (missing.size() == 1)
        return QCoreApplication::translate("ZRFileDialog", "%1 was not found in %2.")
            .arg(missing.first(), shownFolder(dialog));
    return QCoreApplication::translate("ZRFileDialog", "These were not found in %1:")
               .arg(shownFolder(dialog)) +
           QLatin1Char('\n') + missing.join(QLatin1Char('\n'));
}

QString openProblem(const QFileDialog& dialog, const QString& name, const QString& path) {
    return openProblem(dialog, QStringList{name}, QStringList{path});
}

// The dialog for one file. The base dialog reads double quotes in its name box as marks around
// several names, also where only one is asked for: "nl\"r" became "r", and a render or a project
// took a name the user never typed. Here the name box holds one name, quotes and all.
class SingleFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    /// The file chosen: the name typed, when it held a double quote; else the base dialog's.
    QStringList chosenFiles() const {
        return m_typed.isEmpty() ? selectedFiles() : QStringList{m_typed};
    }

    void accept() override {
        m_typed.clear();
        const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString name = edit ? edit->text() : QString();
        if (!name.contains(QLatin1Char('"'))) {
            QFileDialog::accept();
            return;
        }
        const QString path = resolvedName(*this, name);
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            if (auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) box->clear();
            return;
        }
        if (acceptMode() == AcceptOpen) {
            if (const QString problem = openProblem(*this, name, path); !problem.isEmpty()) {
                QMessageBox::warning(this, windowTitle(), problem);
                return;
            }
        }
        m_typed = QDir::cleanPath(path);
        QDialog::accept();
    }

private:
    QString m_typed;
};

// The open dialog for several files. The base dialog answers the names typed into its name box
// only while no entry of its list is selected, and an entry its filter hides is never listed:
// a typed name the filter hides was dropped whenever some listed file was selected too. This
// dialog keeps every typed name of an existing file whatever the filter, and stays open with a
// message on a typed name that names no file. A name may hold double quotes, which the name box
// also puts around each of several names: the entries picked in the list are taken as they are,
// and a typed text that names a file as a whole is that one name.
class MultiOpenDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    /// The files chosen: the base dialog's, then the typed ones it left out; the one name typed
    /// when it holds double quotes.
    QStringList chosenFiles() const {
        if (m_wholeName) return m_typed;
        QStringList files = selectedFiles();
        for (const QString& file : m_typed)
            if (!files.contains(file)) files.append(file);
        return files;
    }

    void accept() override {
        m_typed.clear();
        m_wholeName = false;
        dropSelectionOutOfSight();
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString text = edit ? edit->text() : QString();
        // The name box shows the entries picked: the base dialog answers them.
        if (!text.isEmpty() && text == selectionText()) {
            QFileDialog::accept();
            return;
        }
        // A typed text that names something as a whole is one name, quotes and all, which the
        // base dialog would split.
        if (text.contains(QLatin1Char('"'))) {
            const QString path = resolvedName(*this, text);
            const QFileInfo whole(path);
            if (whole.isDir()) {
                setDirectory(path);
                if (edit) edit->clear();
                return;
            }
            if (whole.exists()) {
                if (const QString problem = openProblem(*this, text, path); !problem.isEmpty()) {
                    QMessageBox::warning(this, windowTitle(), problem);
                    return;
                }
                m_typed = {QDir::cleanPath(whole.absoluteFilePath())};
                m_wholeName = true;
                QDialog::accept();
                return;
            }
        }
        const QStringList names = typedNames(text);
        // A single folder name is the base dialog's: it opens the folder.
        if (names.size() == 1 && QFileInfo(resolvedName(*this, names.first())).isDir()) {
            QFileDialog::accept();
            return;
        }
        QStringList paths;
        for (const QString& name : names)
            paths.append(resolvedName(*this, name));
        if (const QString problem = openProblem(*this, names, paths); !problem.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), problem);
            return;
        }
        m_typed.clear();
        for (const QString& path : paths)
            m_typed.append(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        QFileDialog::accept();
    }

private:
    // Typing a path selects the entry it names in the list shown then; opening that folder
    // (Return) keeps the entry selected, out of sight, and the base dialog's Open, seeing a
    // folder among the selected files, goes into it and drops the files picked since. Only
    // the entries of the folder shown are the user's choice.
    void dropSelectionOutOfSight() {
        auto* list = findChild<QListView*>(QStringLiteral("listView"));
        QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
        if (!selection) return;
        const QModelIndex shown = list->rootIndex();
        QItemSelection stale;
        for (const QModelIndex& index : selection->selectedIndexes())
            if (index.parent() != shown) stale.select(index, index);
        if (!stale.isEmpty()) selection->select(stale, QItemSelectionModel::Deselect);
    }

    // What the base dialog puts into the name box for the entries picked in the list: the
    // files' names, each between double quotes when there are several.
    QString selectionText() const {
        const auto* list = findChild<QListView*>(QStringLiteral("listView"));
        const QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
        if (!selection) return {};
        QStringList names;
        for (const QModelIndex& index : selection->selectedRows()) {
            if (QFileInfo(index.data(QFileSystemModel::FilePathRole).toString()).isDir()) continue;
            names.append(index.data().toString());
        }
        if (names.size() > 1)
            for (QString& name : names)
                name = QLatin1Char('"') + name + QLatin1Char('"');
        return names.join(QLatin1Char(' '));
    }

    // The names in the name box: each between double quotes when the text is such a list
    // (blanks alone between them), else the text as one name. A name that holds double quotes
    // ("Strand "Tag2" 1.mp4") is no list: read as one, its pieces outside the quotes were
    // dropped and the part between them ("Tag2") looked for, or opened, in its place.
    static QStringList typedNames(const QString& text) {
        if (text.trimmed().isEmpty()) return {};
        if (!text.contains(QLatin1Char('"'))) return {text};
        const QStringList parts = text.split(QLatin1Char('"'));
        // An odd count of quotes leaves one name open: no list.
        if (parts.size() % 2 == 0) return {text};
        for (qsizetype i = 0; i < parts.size(); i += 2)
            if (!parts[i].trimmed().isEmpty()) return {text};
        QStringList names;
        for (qsizetype i = 1; i < parts.size(); i += 2)
            if (!parts[i].isEmpty()) names.append(parts[i]);
        return names;
    }

    QStringList m_typed;
    bool m_wholeName = false; ///< m_typed is the one name typed, quotes and all
};

// `folder`, or the nearest folder above it that exists: a dialog asked to start in a folder not
// made yet would otherwise start wherever the process happens to be.
QString existingFolder(QString folder) {
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder) return {};
        folder = parent;
    }
    return folder;
}

// Runs the dialog modally and answers its selection, or nothing when it was cancelled. The
// dialog lives on the heap so that a parent deleted while it runs takes it along safely.
QStringList runDialog(QFileDialog* created) {
    QPointer<QFileDialog> dialog(created);
    const int result = dialog->exec();
    if (!dialog) return {};
    QStringList files;
    if (result == QDialog::Accepted) {
        if (const auto* multiple = dynamic_cast<const MultiOpenDialog*>(dialog.data()))
            files = multiple->chosenFiles();
        else if (const auto* single = dynamic_cast<const SingleFileDialog*>(dialog.data()))
            files = single->chosenFiles();
        else
            files = dialog->selectedFiles();
    }
    delete dialog.data();
    return files;
}

} // namespace

ZRFileDialog::ZRFileDialog(QWidget* parent, bool openMode)
    : m_parent(parent), m_openMode(openMode) {}

QString ZRFileDialog::getFileName(const QString& caption, const QString& startPath,
                                  const QString& filter) {
    const QFileInfo start(startPath);
    QString folder;
    QString fileName;
    if (!startPath.isEmpty() && start.isDir()) {
        folder = startPath;
    } else if (!startPath.isEmpty()) {
        folder = start.absolutePath();
        // A name that names nothing is no file to open: in the name box it would only grey Open
        // until the user erased it.
        if (!m_openMode || start.exists()) fileName = start.fileName();
    }
    folder = existingFolder(folder);

    auto* dialog = new SingleFileDialog(m_parent, caption, QDir::toNativeSeparators(folder));
    dialog->setAcceptMode(m_openMode ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(m_openMode ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    applyFilters(*dialog, filter);
    fitDetailColumns(*dialog);
    if (!fileName.isEmpty()) dialog->selectFile(fileName);

    const QStringList files = runDialog(dialog);
    return files.isEmpty() ? QString() : files.first();
}

QStringList ZRFileDialog::getFileNames(const QString& caption, const QString& startPath,
                                       const QString& filter) {
    const QFileInfo start(startPath);
    const QString folder = startPath.isEmpty() ? QString() : start.absolutePath();

    QFileDialog* dialog =
        m_openMode ? new MultiOpenDialog(m_parent, caption, QDir::toNativeSeparators(folder))
                   : new QFileDialog(m_parent, caption, QDir::toNativeSeparators(folder));
    dialog->setAcceptMode(m_openMode ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(m_openMode ? QFileDialog::ExistingFiles : QFileDialog::AnyFile);
    applyFilters(*dialog, filter);
    fitDetailColumns(*dialog);
    if (!startPath.isEmpty() && !start.fileName().isEmpty())
        dialog->selectFile(QDir::toNativeSeparators(startPath));

    return runDialog(dialog);
}

QString ZRFileDialog::getExistingDirectory(const QString& startDir, QWidget* parent, const char*,
                                           const QString& caption) {
    const QString title = caption.isEmpty()
                              ? QCoreApplication::translate("ZRFileDialog", "Select a Directory")
                              : caption;
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();

    auto* dialog = new QFileDialog(owner, title, QDir::toNativeSeparators(startDir));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    fitDetailColumns(*dialog);

    const QStringList folders = runDialog(dialog);
    return folders.isEmpty() ? QString() : folders.first();
}
