#include "editor/ZRNotifier.h"

#include "editor/ZRAppState.h"

#include <QMessageBox>

namespace {

class MessageBoxNotifier : public ZRNotifier {
public:
    void critical(const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok,
                        appState().mainWindow);
        box.setTextInteractionFlags(Qt::TextSelectableByMouse);
        box.exec();
    }
};

MessageBoxNotifier gMessageBoxes;
ZRNotifier* gProgram = nullptr;
ZRNotifier* gInstalled = nullptr;

} // namespace

ZRNotifier& ZRNotifier::current() {
    if (gInstalled) return *gInstalled;
    return gProgram ? *gProgram : gMessageBoxes;
}

void ZRNotifier::setProgramNotifier(ZRNotifier* notifier) {
    gProgram = notifier;
}

ZRNotifier* ZRNotifier::install(ZRNotifier* notifier) {
    ZRNotifier* before = gInstalled;
    gInstalled = notifier;
    return before;
}
