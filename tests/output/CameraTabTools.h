#pragma once

// What the camera tab's tests and the whole program's camera scenarios share: a device chosen
// in the tab's list as the user chooses it, and the texts of the status line they compare
// against.

#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRTabBar.h"
#include "output/ZRExportCameraView.h"
#include "output/ZRExportView.h"

#include <QString>

#include <cstdint>

namespace cameratab {

/// The produce page's camera tab, shown as a click on its tab shows it.
inline ZRExportCameraView* showCameraTab(ZRExportView& page) {
    page.tabBar()->setCurrentTab(ZRExportView::CameraTab);
    page.tabBarChanged(ZRExportView::CameraTab);
    return page.cameraPage();
}

/// Chooses the device named `device` in the camera tab's list as the user does, row after row
/// from the first device; true when it is chosen.
inline bool chooseDevice(ZRExportCameraView* camera, const QString& device) {
    for (int row = 1; row < camera->deviceBox()->count() && camera->deviceName() != device; ++row) {
        camera->deviceBox()->setCurrentIndex(row);
        camera->slotVideoDeviceSelected(row);
    }
    return camera->deviceName() == device;
}

/// Frame `frame` of a tape at `rate` frames a second as the status line writes it,
/// "hh:mm:ss.ff".
inline QString tapeTimeText(int64_t frame, int rate) {
    return QString::asprintf("%02d:%02d:%02d.%02d", int(frame / rate / 3600),
                             int(frame / rate / 60 % 60), int(frame / rate % 60),
                             int(frame % rate));
}

/// What the status line adds when the tape holds `repeats` frames the bus gave again (the
/// sender late) among the `onTape` it recorded; nothing when there are none.
inline QString repeatsSentence(int64_t repeats, int64_t onTape) {
    if (repeats == 0) return {};
    return repeats == 1 ? QStringLiteral(" The machine was late with 1 frame: the camcorder "
                                         "recorded the frame before it again, so the tape holds "
                                         "%1 frames.")
                              .arg(onTape)
                        : QStringLiteral(" The machine was late with %1 frames: the camcorder "
                                         "recorded the frame before each again, so the tape holds "
                                         "%2 frames.")
                              .arg(repeats)
                              .arg(onTape);
}

} // namespace cameratab
