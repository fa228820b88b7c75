// Texts of the capture page and the produce page's camera tab, measured on the default skin in
// the states a user meets them: each must read (4.5:1 or more against its ground).
#include "capture/ZRImportView.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinStyle.h"
#include "output/ZRExportCameraView.h"
#include "tests/capture/ImportViewFixture.h"
#include "tests/output/DVFakeTimeline.h"
#include "tests/support/InkContrast.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <map>
#include <string>

namespace {

// The capture page of the capture tests (fake paths, a listed camcorder, injected free space)
// beside a camera tab, both drawn by the skin's style with its polished palette.
class PageTextContrast : public importtest::ImportViewTest {
protected:
    void SetUp() override {
        ImportViewTest::SetUp();
        style = std::make_unique<ZRSkinStyle>();
        // The palette the application takes with the style: the style's own, polished.
        palette = style->standardPalette();
        style->polish(palette);
    }
    void TearDown() override {
        camera.reset();
        ImportViewTest::TearDown();
        style.reset();
    }
    // Gives `root` and its children the style and palette the program sets on the application.
    void skinned(QWidget& root) {
        root.setPalette(palette);
        root.setStyle(style.get());
        for (QWidget* w : root.findChildren<QWidget*>())
            w->setStyle(style.get());
    }
    ZRImportView& capturePage() {
        ZRImportView& view = shown();
        skinned(view);
        return view;
    }
    void selectCamcorder() {
        const int row =
            page->videoDeviceCombo()->findText(QStringLiteral("DV CAM/VCR"), Qt::MatchStartsWith);
        ASSERT_GT(row, 0);
        select(row);
    }

    std::unique_ptr<ZRSkinStyle> style;
    QPalette palette;
    dvfake::DVFakeTimeline timeline{true, 50};
    std::unique_ptr<ZRExportCameraView> camera;
};

} // namespace

// One row per text: the page, the state it is brought into, and the widget (by object name)
// whose text is measured within its own rectangle.
TEST_F(PageTextContrast, EveryTextReadsInEveryState) {
    freeSpace = int64_t(62.64 * 1024 * 1024 * 1024);
    const std::map<std::string, std::function<QWidget*()>> states = {
        {"capture/idle, no device",
         [&]() -> QWidget* {
             ZRImportView& view = capturePage();
             view.slotRecTimer();
             return &view;
         }},
        {"capture/camcorder, idle",
         [&]() -> QWidget* {
             ZRImportView& view = capturePage();
             selectCamcorder();
             view.slotRecTimer();
             return &view;
         }},
        // About sixteen minutes of DV left, less than the timer's thirty: the labels turn red.
        {"capture/camcorder, recording low",
         [&]() -> QWidget* {
             ZRImportView& view = capturePage();
             selectCamcorder();
             view.timerCheck()->setChecked(true);
             freeSpace = 3600000000;
             view.slotStartRec();
             clock += 3;
             freeSpace = 3600000000 - 3 * 3600000;
             view.slotRecTimer();
             return &view;
         }},
        {"camera tab/device list filled",
         [&]() -> QWidget* {
             camera = std::make_unique<ZRExportCameraView>(nullptr, "ZRExportCameraView");
             camera->setTimeline(&timeline);
             camera->resize(400, 300);
             skinned(*camera);
             camera->show();
             EXPECT_GT(camera->deviceBox()->count(), 0);
             return camera.get();
         }},
    };
    const struct {
        const char* page;
        const char* state;
        const char* widget;
    } rows[] = {
        {"capture", "idle, no device", "import time free on hdd"},
        {"capture", "camcorder, idle", "import time to go"},
        {"capture", "camcorder, idle", "import time free on hdd"},
        {"capture", "camcorder, recording low", "import time to go"},
        {"capture", "camcorder, recording low", "import time free on hdd"},
        {"camera tab", "device list filled", "camera device list"},
    };
    std::string current;
    QWidget* root = nullptr;
    QImage shot;
    for (const auto& row : rows) {
        const std::string state = std::string(row.page) + "/" + row.state;
        if (state != current) {
            if (page && page->recordState() == ZRImportView::Recording) page->slotStopRec();
            page.reset();
            camera.reset();
            current = state;
            root = states.at(state)();
            QTest::qWait(50);
            // Shown alone, the page hands its first box the focus, which a box in the window
            // does not have.
            if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
            shot = root->grab().toImage();
        }
        auto* widget = root->findChild<QWidget*>(QLatin1String(row.widget));
        ASSERT_TRUE(widget) << state << " " << row.widget;
        ASSERT_TRUE(widget->isVisible()) << state << " " << row.widget;
        QRect area(widget->mapTo(root, QPoint(0, 0)), widget->size());
        // A combo box's text stands left of its arrow.
        if (qobject_cast<QComboBox*>(widget)) area.adjust(3, 3, -24, -3);
        EXPECT_GE(inkcontrast::ofInk(shot, area), 4.5) << state << ": " << row.widget;
    }
}

// The record timer's spin boxes stand on the ground of the page's combo boxes, not on a white
// field, and their figures read there.
TEST_F(PageTextContrast, TheRecordTimerLooksLikeTheComboBoxes) {
    ZRImportView& view = capturePage();
    view.timerCheck()->setChecked(true);
    QTest::qWait(50);
    const QImage shot = view.grab().toImage();
    const auto groundOf = [&](QWidget* w) {
        const QRect area = w->geometry().adjusted(3, 3, -18, -3);
        QHash<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[shot.pixel(x, y)];
        QRgb ground = 0;
        int most = -1;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() > most) most = it.value(), ground = it.key();
        return ground;
    };
    const QRgb combo = groundOf(view.fileNameCombo());
    for (int i = 0; i < 3; ++i) {
        QSpinBox* spin = view.timeSpin(i);
        EXPECT_EQ(groundOf(spin), combo) << i;
        EXPECT_GE(inkcontrast::ofInk(shot, spin->geometry().adjusted(3, 3, -18, -3)), 4.5) << i;
    }
}
