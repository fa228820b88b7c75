#include "classes/dialogs/ZRFileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What the dialog showed when it came up.
struct DialogSeen {
    bool shown = false;
    QString title;
    QString directory;
    QStringList selected;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    bool confirmsOverwrite = true;
    QStringList filterLabels;
};

// Once the modal file dialog is up, records it into `seen` and runs `act` on it.
void pollForDialog(std::shared_ptr<DialogSeen> seen, std::function<void(QFileDialog*)> act,
                   int tries) {
    QTimer::singleShot(0, [seen, act, tries] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (tries > 0) pollForDialog(seen, act, tries - 1);
            return;
        }
        seen->shown = true;
        seen->title = dialog->windowTitle();
        seen->directory = dialog->directory().absolutePath();
        seen->selected = dialog->selectedFiles();
        seen->acceptMode = dialog->acceptMode();
        seen->fileMode = dialog->fileMode();
        seen->confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count(); ++i)
                seen->filterLabels.append(combo->itemText(i));
        act(dialog);
    });
}

std::shared_ptr<DialogSeen> onDialog(std::function<void(QFileDialog*)> act) {
    auto seen = std::make_shared<DialogSeen>();
    pollForDialog(seen, std::move(act), 100);
    return seen;
}

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Types `typed` into the dialog's name box and accepts, as the user does; a message box that
// comes up is answered and its text kept in `message`. True when the dialog stayed open (it is
// then cancelled). The name box has the focus, as under the user's keys: without it the dialog
// puts the names of the entries its completion selects in place of the text typed.
bool typeAndAccept(QFileDialog* dialog, const QString& typed, std::shared_ptr<QString> message) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(edit, nullptr);
    if (!edit) return false;
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    edit->setFocus();
    QTest::keyClicks(edit, typed);
    QTimer::singleShot(0, [message] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *message = box->text();
            box->accept();
        }
    });
    static_cast<QDialog*>(dialog)->accept();
    const bool stayedOpen = dialog->isVisible();
    if (stayedOpen) dialog->reject();
    return stayedOpen;
}

} // namespace

TEST(ZRFileDialog, StartFolderOpensThereWithNoName) {
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("clip.avi")));
    ZRFileDialog files(nullptr, true);
    auto seen = onDialog([&](QFileDialog* d) {
        d->selectFile(dir.filePath(QStringLiteral("clip.avi")));
        static_cast<QDialog*>(d)->accept();
    });
    const QString chosen =
        files.getFileName(QStringLiteral("Open clip"), dir.path(),
                          QStringLiteral("Video (*.avi *.mpg);;All Files (*.*)"));
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->title, QStringLiteral("Open clip"));
    EXPECT_EQ(seen->directory, QDir(dir.path()).absolutePath());
    EXPECT_EQ(seen->acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen->fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(seen->filterLabels, (QStringList{QStringLiteral("Video (*.avi *.mpg)"),
                                               QStringLiteral("All Files (*.*)")}));
    EXPECT_EQ(chosen, dir.filePath(QStringLiteral("clip.avi")));
}

TEST(ZRFileDialog, SaveFillsInTheNameAndAsksNoOverwriteQuestion) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("project.zrs"));
    touch(existing);
    ZRFileDialog files(nullptr, false);
    auto seen = onDialog([](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); });
    const QString chosen = files.getFileName(QStringLiteral("Save"), existing, QString());
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->acceptMode, QFileDialog::AcceptSave);
    EXPECT_FALSE(seen->confirmsOverwrite);
    EXPECT_EQ(seen->directory, QDir(dir.path()).absolutePath());
    EXPECT_EQ(seen->selected, QStringList{existing});
    EXPECT_EQ(chosen, existing);
}

TEST(ZRFileDialog, CancelAnswersNullOrEmpty) {
    QTemporaryDir dir;
    ZRFileDialog files(nullptr, true);
    auto first = onDialog([](QFileDialog* d) { d->reject(); });
    EXPECT_TRUE(files.getFileName(QString(), dir.path(), QString()).isNull());
    auto second = onDialog([](QFileDialog* d) { d->reject(); });
    EXPECT_TRUE(files.getFileNames(QString(), dir.path(), QString()).isEmpty());
    auto third = onDialog([](QFileDialog* d) { d->reject(); });
    EXPECT_TRUE(ZRFileDialog::getExistingDirectory(dir.path()).isNull());
    EXPECT_TRUE(first->shown && second->shown && third->shown);
}

TEST(ZRFileDialog, SeveralFilesAnswerFullPaths) {
    QTemporaryDir dir;
    QStringList names;
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
        names.append(dir.filePath(QString::fromLatin1(name)));
        touch(names.last());
    }
    ZRFileDialog files(nullptr, true);
    auto seen = onDialog([&](QFileDialog* d) {
        d->selectFile(QStringLiteral("\"a.avi\" \"b.avi\" \"c.avi\""));
        static_cast<QDialog*>(d)->accept();
    });
    const QStringList chosen = files.getFileNames(QStringLiteral("Add clips"),
                                                  dir.path() + QStringLiteral("/"), QString());
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->fileMode, QFileDialog::ExistingFiles);
    EXPECT_EQ(seen->directory, QDir(dir.path()).absolutePath());
    EXPECT_EQ(chosen, names);
}

TEST(ZRFileDialog, FolderChooserHasItsDefaultCaption) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("media")));
    const QString media = QDir(dir.path()).absoluteFilePath(QStringLiteral("media"));
    auto seen = onDialog([](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); });
    const QString chosen = ZRFileDialog::getExistingDirectory(media);
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(seen->title, QStringLiteral("Select a Directory"));
    EXPECT_EQ(seen->fileMode, QFileDialog::Directory);
    EXPECT_EQ(chosen, media);

    auto captioned = onDialog([](QFileDialog* d) { d->reject(); });
    ZRFileDialog::getExistingDirectory(media, nullptr, nullptr, QStringLiteral("Capture folder"));
    EXPECT_EQ(captioned->title, QStringLiteral("Capture folder"));
}

// Names typed into the name box are the user's choice whatever the filter shows: files the
// filter hides come back with the listed ones; a name of no file keeps the dialog open with a
// message that names it.
TEST(ZRFileDialog, TypedNamesTheFilterHidesAreKept) {
    QTemporaryDir dir;
    for (const char* name : {"a.avi", "b.avi", "tape.dv"})
        touch(dir.filePath(QString::fromLatin1(name)));
    struct Case {
        const char* typed;
        QStringList expected;
        bool refused;
    };
    const Case cases[] = {
        {"\"a.avi\" \"tape.dv\"", {QStringLiteral("a.avi"), QStringLiteral("tape.dv")}, false},
        {"tape.dv", {QStringLiteral("tape.dv")}, false},
        {"\"b.avi\" \"a.avi\"", {QStringLiteral("b.avi"), QStringLiteral("a.avi")}, false},
        {"\"a.avi\" \"gone.dv\"", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto message = std::make_shared<QString>();
        bool stayedOpen = false;
        ZRFileDialog files(nullptr, true);
        auto seen = onDialog([&](QFileDialog* d) {
            auto* list = d->findChild<QListView*>(QStringLiteral("listView"));
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(list && edit);
            // The listed files are there before the user types, as on screen.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 10000));
            // Sizes and dates are shown whole.
            auto* details = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(details, nullptr);
            QCoreApplication::processEvents();
            for (int column : {1, 3})
                EXPECT_GE(details->header()->sectionSize(column),
                          static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column))
                    << column;
            stayedOpen = typeAndAccept(d, QString::fromLatin1(c.typed), message);
        });
        const QStringList chosen = files.getFileNames(
            QStringLiteral("Add clips"), dir.path() + QStringLiteral("/"),
            QStringLiteral("All Media types ( *.AVI *.MPG )\nAll Files ( *.* )"));
        ASSERT_TRUE(seen->shown);
        QStringList expected;
        for (const QString& name : c.expected)
            expected.append(dir.filePath(name));
        EXPECT_EQ(chosen, expected);
        EXPECT_EQ(stayedOpen, c.refused);
        EXPECT_EQ(message->contains(QStringLiteral("gone.dv")), c.refused)
            << message->toStdString();
    }
}

// A name typed into the one-file dialogs is the name answered, double quotes included: the base
// dialog read them as marks around several names and answered "r" for `nl"r`. A typed name of
// no file keeps the open dialog open; a typed folder opens it.
TEST(ZRFileDialog, ANameWithDoubleQuotesIsTheNameTyped) {
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("a\"b.avi")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("in\"side")));
    struct Case {
        bool open;
        const char* typed;
        const char* chosen; ///< relative to the folder; null: the dialog stays open
    };
    const Case cases[] = {
        {false, "nl\"r", "nl\"r"},
        {false, "\"quoted\"", "\"quoted\""},
        {false, "in\"side/x\"y", "in\"side/x\"y"},
        {true, "a\"b.avi", "a\"b.avi"},
        {true, "nl\"r", nullptr},
        {false, "plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool stayedOpen = false;
        auto message = std::make_shared<QString>();
        ZRFileDialog files(nullptr, c.open);
        auto seen = onDialog([&](QFileDialog* d) {
            stayedOpen = typeAndAccept(d, QString::fromUtf8(c.typed), message);
        });
        const QString chosen = files.getFileName(QStringLiteral("Name"), dir.path(), QString());
        ASSERT_TRUE(seen->shown);
        if (!c.chosen) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_TRUE(message->contains(QString::fromUtf8(c.typed))) << message->toStdString();
            EXPECT_TRUE(chosen.isEmpty());
            continue;
        }
        EXPECT_EQ(chosen, dir.filePath(QString::fromUtf8(c.chosen)));
    }

    // A typed folder is opened, not answered.
    ZRFileDialog save(nullptr, false);
    QString folderShown;
    auto seen = onDialog([&](QFileDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("in\"side"));
        static_cast<QDialog*>(d)->accept();
        folderShown = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_TRUE(save.getFileName(QStringLiteral("Name"), dir.path(), QString()).isEmpty());
    EXPECT_EQ(folderShown, dir.filePath(QStringLiteral("in\"side")));
}

// A folder typed into the name box and opened with Return, then files picked with Ctrl in the
// list: Open answers every file picked. The folder the name box had selected in the list as it
// was typed stayed selected out of sight, and Open went into that folder instead.
TEST(ZRFileDialog, FilesPickedAfterATypedFolderAreAllAnswered) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("media")));
    const QDir media(dir.filePath(QStringLiteral("media")));
    QStringList expected;
    for (int i = 0; i < 7; ++i) {
        expected.append(media.filePath(QStringLiteral("clip%1.avi").arg(i)));
        touch(expected.last());
    }
    ZRFileDialog files(nullptr, true);
    bool stayedOpen = false;
    auto seen = onDialog([&](QFileDialog* d) {
        auto* list = d->findChild<QListView*>(QStringLiteral("listView"));
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(list && edit);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 1; },
                                    10000));
        edit->setFocus();
        QTest::keyClicks(edit, media.path());
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return d->directory().absolutePath() == media.absolutePath() &&
                       list->model()->rowCount(list->rootIndex()) == 7;
            },
            10000));
        QCoreApplication::processEvents();
        for (int row = 0; row < 7; ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              list->visualRect(index).center());
        }
        static_cast<QDialog*>(d)->accept();
        stayedOpen = d->isVisible();
        if (stayedOpen) d->reject();
    });
    QStringList chosen = files.getFileNames(QStringLiteral("Add clips"),
                                            dir.path() + QStringLiteral("/"), QString());
    ASSERT_TRUE(seen->shown);
    EXPECT_FALSE(stayedOpen);
    chosen.sort();
    EXPECT_EQ(chosen, expected);
}

// A file whose name holds double quotes (with a backslash and a letter beyond ASCII) is opened
// from the list of the dialog for several files: picked with a click, with a double click,
// picked together with another, or typed. The name box shows such a name as it is, and the
// dialog split it at its quotes and said "\"Tag1\" was not found".
TEST(ZRFileDialog, ANameWithDoubleQuotesIsOpenedFromTheList) {
    QTemporaryDir dir;
    const QString quoted = QString::fromUtf8("Strand \"Tag1\" \\ \xc3\xbc.mp4");
    touch(dir.filePath(quoted));
    touch(dir.filePath(QStringLiteral("other.mp4")));
    enum class Pick { Click, DoubleClick, WithAnother, Typed };
    for (const Pick pick : {Pick::Click, Pick::DoubleClick, Pick::WithAnother, Pick::Typed}) {
        SCOPED_TRACE(int(pick));
        auto message = std::make_shared<QString>();
        bool stayedOpen = false;
        ZRFileDialog files(nullptr, true);
        auto seen = onDialog([&](QFileDialog* d) {
            // The entries as the dialog shows them, in its list or its details.
            auto* list = d->findChild<QListView*>(QStringLiteral("listView"));
            auto* details = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_TRUE(list && details);
            QAbstractItemView* view = list->isVisible() ? static_cast<QAbstractItemView*>(list)
                                                        : static_cast<QAbstractItemView*>(details);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return view->model()->rowCount(view->rootIndex()) == 2; }, 10000));
            QCoreApplication::processEvents();
            const auto at = [&](const QString& name) {
                for (int row = 0; row < 2; ++row) {
                    const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                    if (index.data().toString() == name) return view->visualRect(index).center();
                }
                ADD_FAILURE() << "not listed: " << name.toStdString();
                return QPoint();
            };
            // A box the dialog shows is answered, and what it said kept.
            QTimer::singleShot(100, [message] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    *message = box->text();
                    box->accept();
                }
            });
            // The entries have the focus, as after the user's click: the name box then shows the
            // names picked.
            d->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            view->setFocus();
            switch (pick) {
            case Pick::Click:
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(quoted));
                static_cast<QDialog*>(d)->accept();
                break;
            case Pick::DoubleClick:
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(quoted));
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at(quoted));
                break;
            case Pick::WithAnother:
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  at(QStringLiteral("other.mp4")));
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  at(quoted));
                static_cast<QDialog*>(d)->accept();
                break;
            case Pick::Typed:
                // As typed (the test's keys are ASCII alone): the name box takes it as edited.
                if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                    edit->setFocus();
                    edit->insert(quoted);
                }
                static_cast<QDialog*>(d)->accept();
                break;
            }
            stayedOpen = d->isVisible();
            if (stayedOpen) d->reject();
        });
        QStringList chosen = files.getFileNames(QStringLiteral("Add clips"),
                                                dir.path() + QStringLiteral("/"), QString());
        ASSERT_TRUE(seen->shown);
        EXPECT_FALSE(stayedOpen);
        EXPECT_TRUE(message->isEmpty()) << message->toStdString();
        QStringList expected{dir.filePath(quoted)};
        if (pick == Pick::WithAnother) expected.prepend(dir.filePath(QStringLiteral("other.mp4")));
        chosen.sort();
        expected.sort();
        EXPECT_EQ(chosen, expected);
    }
}

// A typed text is a list only when blanks alone stand between its names in double quotes; any
// other text is one name, quotes and all. A name not found is named as typed, every one of a list
// that was not found. The dialog read `Strand "Tag1" 2.mp4` as the list of "Tag1" and opened that
// file, and named "Tag2" alone, between quotes of its own, for `Strand "Tag2" 2.mp4`.
TEST(ZRFileDialog, NamesNotFoundAreNamedAsTyped) {
    QTemporaryDir dir;
    for (const char* name : {"a.avi", "Tag1"})
        touch(dir.filePath(QString::fromLatin1(name)));
    const QString folder = QDir::toNativeSeparators(QDir(dir.path()).absolutePath());
    const auto notFound = [&](const char* name) {
        return QString::fromLatin1(name) + QStringLiteral(" was not found in ") + folder +
               QLatin1Char('.');
    };
    const struct {
        const char* typed;
        QString message;
    } cases[] = {
        {"Strand \"Tag2\" 2.mp4", notFound("Strand \"Tag2\" 2.mp4")},
        {"Strand \"Tag1\" 2.mp4", notFound("Strand \"Tag1\" 2.mp4")},
        {"\"Tag1\" 2.mp4", notFound("\"Tag1\" 2.mp4")},
        {"\"Tag1", notFound("\"Tag1")},
        {"\"Tag2\"", notFound("Tag2")},
        {"\"a.avi\" \"Tag2\" \"Tag3\"",
         QStringLiteral("These were not found in ") + folder + QStringLiteral(":\nTag2\nTag3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto message = std::make_shared<QString>();
        bool stayedOpen = false;
        ZRFileDialog files(nullptr, true);
        auto seen = onDialog([&](QFileDialog* d) {
            stayedOpen = typeAndAccept(d, QString::fromLatin1(c.typed), message);
        });
        const QStringList chosen = files.getFileNames(QStringLiteral("Add clips"),
                                                      dir.path() + QStringLiteral("/"), QString());
        ASSERT_TRUE(seen->shown);
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(chosen.isEmpty()) << chosen.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(*message, c.message);
    }
}

// A start path that is not there yet (a projects folder never made, a file gone) opens the
// nearest folder that is, and to open it puts no name of nothing into the name box; a save keeps
// the name it was given.
TEST(ZRFileDialog, AStartPathNotThereOpensItsNearestFolder) {
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).absolutePath();
    const struct {
        const char* start;
        bool open;
        QString name; ///< in the name box
    } cases[] = {{"My Projects", true, {}},
                 {"My Projects/deeper/project.zrs", true, {}},
                 {"gone.zrs", true, {}},
                 {"My Projects/Untitled.zrs", false, QStringLiteral("Untitled.zrs")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        ZRFileDialog files(nullptr, c.open);
        QString typed = QStringLiteral("unset");
        auto seen = onDialog([&typed](QFileDialog* d) {
            if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                typed = edit->text();
            d->reject();
        });
        files.getFileName(QString(), root + QLatin1Char('/') + QLatin1String(c.start), QString());
        ASSERT_TRUE(seen->shown);
        EXPECT_EQ(seen->directory, root);
        EXPECT_EQ(typed, c.name);
    }
}
