// The real message boxes: a text holding a long name wraps within the box instead of running
// past its right edge, and can be selected.
#include "views/ZRWindowServices.h"

#include "tests/support/GuiApplication.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What the box showed: the width its text needs wrapped at its label's width, that width, and
// whether the label stands inside the box.
struct ShownMessage {
    int textWidth = -1;
    int labelWidth = 0;
    bool inside = false;
    bool selectable = false;
};

// Runs `show` while a timer looks at the box it opens and closes it with Escape.
ShownMessage lookAtMessage(const std::function<void()>& show) {
    ShownMessage seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            const QRect wrapped = label->fontMetrics().boundingRect(
                QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, label->text());
            seen.textWidth = wrapped.width();
            seen.labelWidth = label->width();
            seen.inside =
                box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size()));
            seen.selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
        }
        box->reject();
    });
    show();
    return seen;
}

TEST(ZRWindowServices, MessagesWithLongNamesWrapWithinTheBox) {
    testsupport::guiApplication();
    ZRWindowServices& services = ZRWindowServices::current();
    const QString name = QString(250, QLatin1Char('n')) + QStringLiteral(".mpg");
    const QString path = QStringLiteral("/home/someone/Videos/") + name;
    const struct {
        const char* what;
        std::function<void()> show;
    } boxes[] = {
        {"information",
         [&] { services.information(nullptr, QStringLiteral("Clipstead 5"), name); }},
        {"abort",
         [&] {
             services.informAbort(nullptr, QStringLiteral("Clipstead 5"),
                                  QStringLiteral("A folder has this name: %1\nPlease choose "
                                                 "another name.")
                                      .arg(path));
         }},
        {"warning", [&] { services.warning(nullptr, QStringLiteral("Help"), path); }},
        {"critical", [&] { services.critical(nullptr, QStringLiteral("Load error"), path); }},
        {"save changes",
         [&] { services.askSaveChanges(nullptr, QStringLiteral("Clipstead 5"), path); }},
        {"question",
         [&] {
             services.question(nullptr, QStringLiteral("Clipstead 5"), path,
                               {QStringLiteral("Yes"), QStringLiteral("No")}, 0, 1);
         }},
    };
    for (const auto& b : boxes) {
        const ShownMessage seen = lookAtMessage(b.show);
        ASSERT_GE(seen.textWidth, 0) << b.what;
        EXPECT_LE(seen.textWidth, seen.labelWidth) << b.what;
        EXPECT_TRUE(seen.inside) << b.what;
        EXPECT_TRUE(seen.selectable) << b.what;
    }
}

} // namespace
