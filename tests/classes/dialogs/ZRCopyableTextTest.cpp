#include "classes/dialogs/ZRCopyableText.h"

#include "classes/helpers/ZRTextFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kMessage =
    QStringLiteral("An error occured during load process...\n/home/someone/Videos/"
                   "a_rather_long_folder_name_for_holiday_videos/summer-2026.final.zrs");

// Drags the mouse across `label` from one end to the other with the left button held.
void dragAcross(QLabel* label) {
    const QPoint from(2, 4), to(label->width() - 2, label->height() - 4);
    const auto send = [label](QEvent::Type type, QPoint at, Qt::MouseButton button,
                              Qt::MouseButtons held) {
        QMouseEvent e(type, at, label->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(label, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The box's text, wrapped within its long path, is selected with the mouse and copied with
// Ctrl+C or the label's own copy; without a selection Ctrl+C copies the whole message. What
// reaches the clipboard is the text as shown, without the invisible break marks.
TEST(ZRCopyableText, TheShownTextIsSelectedAndCopied) {
    const QString wrapped = wrappableText(kMessage);
    ASSERT_NE(wrapped, kMessage);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Load error"), wrapped, QMessageBox::Ok);
    makeTextCopyable(box);
    box.show();
    QApplication::setActiveWindow(&box);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QLabel* label = nullptr;
    for (QLabel* candidate : box.findChildren<QLabel*>())
        if (candidate->text() == wrapped) label = candidate;
    ASSERT_NE(label, nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Nothing selected, the focus on OK: the whole message.
    clipboard->clear();
    box.button(QMessageBox::Ok)->setFocus();
    QTest::keyClick(box.button(QMessageBox::Ok), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), kMessage);

    dragAcross(label);
    ASSERT_TRUE(label->hasSelectedText()) << "the text cannot be selected";
    // As the label copies it: paragraph ends as line ends, the breaks still in.
    const QString raw = label->selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QString selected = unwrappedText(raw);
    EXPECT_TRUE(kMessage.contains(selected));
    EXPECT_GT(selected.size(), 20);

    clipboard->clear();
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), selected);

    // The label's own copy (its menu's Copy) is cleaned as well.
    ASSERT_NE(raw, selected);
    clipboard->setText(raw);
    EXPECT_EQ(clipboard->text(), selected);
    // Copies of other texts are left as they are.
    const QString other = QStringLiteral("q\u200Bz");
    clipboard->setText(other);
    EXPECT_EQ(clipboard->text(), other);
}

// Boxes made elsewhere (Qt's own, as the file dialog's warnings) are made copyable as they are
// shown once the watcher is in place: their text is selectable and Ctrl+C copies it.
TEST(ZRCopyableText, EveryBoxShownIsCopyable) {
    makeEveryMessageBoxCopyable();
    makeEveryMessageBoxCopyable();
    const QString message = QStringLiteral("\"take.avi\" was not found in /tmp.");
    bool selectable = false;
    QString copied;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == message)
                selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        box->accept();
    });
    QMessageBox::warning(nullptr, QStringLiteral("Open"), message);
    EXPECT_TRUE(selectable);
    EXPECT_EQ(copied, message);
}

} // namespace
