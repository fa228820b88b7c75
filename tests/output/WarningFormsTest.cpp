/*
 * Checks the bit-rate and split warning dialogs: their names, sizes, title, texts and default
 * button, the result each button gives when run modally, where the bit-rate message wraps, and
 * that both messages can be copied with Ctrl+C. The modal runs go through runAndClick, which
 * queues its clicks so they land inside exec's own event loop. Every test first makes sure a GUI
 * application exists.
 */
#include "output/BPSWarning.h"
#include "output/Wren80Warning.h"
#include "tests/support/GuiApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Runs `dialog` modally, ticks its check box when `tick`, clicks `button` inside the loop;
// answers what exec returned.
int runAndClick(QDialog& dialog, QCheckBox* box, bool tick, QPushButton* button) {
    // The zero timer fires only once exec has started its loop; clicks sent before exec would find
    // no loop to end, and exec would block. The check box is clicked near its left edge, at half
    // its height.
    QTimer::singleShot(0, &dialog, [=] {
        if (tick) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        QTest::mouseClick(button, Qt::LeftButton);
    });
    return dialog.exec();
}

TEST(WarningForms, BitRateWarningAnswersAndLeavesTheCheckBoxToTheCaller) {
    testsupport::guiApplication();
    struct Case {
        bool yes, tick;
        int result;
    };
    // Yes unticked, No ticked, Yes ticked: the result follows the button alone, and the tick stays
    // as clicked whichever button closed the form.
    for (const Case& c :
         {Case{true, false, QDialog::Accepted}, Case{false, true, QDialog::Rejected},
          Case{true, true, QDialog::Accepted}}) {
        BPSWarning warning(nullptr, nullptr, true);
        EXPECT_EQ(warning.objectName(), QStringLiteral("BPSWarning"));
        EXPECT_EQ(warning.size(), QSize(300, 140));
        EXPECT_EQ(warning.windowTitle(), QStringLiteral("Clipstead 5"));
        EXPECT_TRUE(warning.m_buttonYes->isDefault());
        EXPECT_EQ(runAndClick(warning, warning.m_checkBox, c.tick,
                              c.yes ? warning.m_buttonYes : warning.m_buttonNo),
                  c.result);
        EXPECT_EQ(warning.m_checkBox->isChecked(), c.tick);
    }
    // With a name given the form takes it; with none, as above, it is named after its class.
    BPSWarning named(nullptr, "mine");
    EXPECT_EQ(named.objectName(), QStringLiteral("mine"));
    // The message reads as written; only its bit rate is joined to stay on one line.
    QString shown = named.m_label->text();
    // U+2060 is the word joiner and U+00A0 the no-break space; stripping the one and turning the
    // other into a space gives the text as written.
    shown.remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
    EXPECT_EQ(shown, QStringLiteral("Discwright supports video settings of 8 Mbit/s or less.\nDo "
                                    "you wish to continue with this setting?"));
    EXPECT_EQ(named.m_checkBox->geometry(), QRect(10, 110, 280, 21));
    EXPECT_EQ(named.m_checkBox->text(), QStringLiteral("Don't Show Me This Message Again"));
}

TEST(WarningForms, SplitWarningHasOneOkButton) {
    testsupport::guiApplication();
    Wren80Warning warning(nullptr, nullptr, true);
    EXPECT_EQ(warning.objectName(), QStringLiteral("Wren80Warning"));
    EXPECT_EQ(warning.maximumSize(), QSize(300, 140));
    EXPECT_TRUE(warning.m_label->wordWrap());
    EXPECT_TRUE(warning.m_label->text().startsWith(
        QStringLiteral("The selected video capture device does not support the File Split")));
    // Ticked and accepted, the split form still leaves the box ticked for its caller to read.
    EXPECT_EQ(runAndClick(warning, warning.m_checkBox, true, warning.m_buttonOK),
              QDialog::Accepted);
    EXPECT_TRUE(warning.m_checkBox->isChecked());
}

} // namespace

// The label wraps the long first line: between words, never inside "8 Mbit/s".
TEST(WarningForms, BitRateWarningWrapsBeforeTheBitRate) {
    testsupport::guiApplication();
    BPSWarning warning(nullptr, nullptr);
    const QLabel* label = warning.m_label;
    QStringList lines;
    // Each paragraph is laid out as the label would wrap it: its font, word wrap, and the width of
    // its contents rectangle.
    for (const QString& paragraph : label->text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    // Two paragraphs give two lines unwrapped; only a third shows the first one wrapped and makes
    // the checks below mean anything.
    ASSERT_GT(lines.size(), 2) << "the first line no longer needs wrapping";
    bool whole = false;
    for (QString line : lines) {
        line.remove(QChar(0x2060)).replace(QChar(0x00A0), QLatin1Char(' '));
        // A line ending in a slash would mean a break inside Mbit/s.
        EXPECT_FALSE(line.endsWith(QLatin1Char('/'))) << qPrintable(line);
        whole = whole || line.contains(QStringLiteral("8 Mbit/s"));
    }
    EXPECT_TRUE(whole) << qPrintable(lines.join(QLatin1Char('|')));
}

// Both forms' messages can be taken as the other boxes' can: selected with the mouse and copied
// with Ctrl+C, the whole message with nothing selected, as it reads (the joiners that keep the
// bit rate on one line stay out of the copy).
TEST(WarningForms, TheMessageIsSelectedAndCopied) {
    testsupport::guiApplication();
    BPSWarning bitRate(nullptr, nullptr);
    Wren80Warning split(nullptr, nullptr);
    struct Case {
        QDialog* form;
        QLabel* label;
        QPushButton* focused;
        QString message;
    } cases[] = {
        {&bitRate, bitRate.m_label, bitRate.m_buttonYes,
         QStringLiteral("Discwright supports video settings of 8 Mbit/s or less.\nDo you wish to "
                        "continue with this setting?")},
        {&split, split.m_label, split.m_buttonOK,
         QStringLiteral("The selected video capture device does not support the File Split "
                        "feature in Clipstead. Your video will be saved as one single file.")},
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form->objectName().toStdString());
        c.form->show();
        // The form must be the active window for the key clicks to reach the focused widget.
        QApplication::setActiveWindow(c.form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.form));
        // Cleared first, so text left from an earlier copy cannot pass the check.
        clipboard->clear();
        c.focused->setFocus();
        QTest::keyClick(c.focused, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), c.message);

        // A drag across the label selects some of it; Ctrl+C copies that.
        const QPoint from(2, 4), to(c.label->width() - 2, c.label->height() - 4);
        // Press at the label's top left, move with the left button held, release at its bottom
        // right, each sent straight to the label in its own coordinates.
        for (const auto& [type, at, button, held] :
             {std::tuple{QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton},
              std::tuple{QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton},
              std::tuple{QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton}}) {
            QMouseEvent e(type, at, c.label->mapToGlobal(at), button, held, Qt::NoModifier);
            QApplication::sendEvent(c.label, &e);
        }
        ASSERT_TRUE(c.label->hasSelectedText()) << "the message cannot be selected";
        clipboard->clear();
        QTest::keyClick(c.label, Qt::Key_C, Qt::ControlModifier);
        const QString copied = clipboard->text();
        // How much the drag takes depends on the font, so the copy is only checked to be a fair
        // part of the message.
        EXPECT_GT(copied.size(), 10);
        EXPECT_TRUE(c.message.contains(copied)) << copied.toStdString();
        c.form->hide();
    }
}
