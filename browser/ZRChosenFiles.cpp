#include "browser/ZRChosenFiles.h"

#include "browser/ZRClipFolderStore.h"
#include "classes/helpers/ZRTextFormat.h"
#include "platform/segments/ZRSegmentList.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace chosenfiles {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ZRBrowserIconView", text);
}

} // namespace

QString refusalOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return tr("it does not exist");
    if (!info.isFile()) return tr("it is not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return tr("it cannot be read: %1").arg(file.errorString());
    if (info.size() == 0) return tr("it is empty");
    if (ZRClipFolderStore::isSegmentList(path)) {
        std::string error;
        const auto list =
            segments::ZRSegmentList::read(QFile::encodeName(path).toStdString(), &error);
        // The reader's own words: "not a segment list (...)", or why it could not be read.
        if (!list) return QString::fromStdString(error);
        if (list->readableSegments().empty()) return tr("none of the segments it lists is there");
    }
    return {};
}

QString notAddedLine(const QString& path, const QString& why) {
    return QFileInfo(path).fileName() + QStringLiteral(": ") + why;
}

QString notAddedMessage(const QStringList& lines) {
    return tr("These files were not added:\n%1").arg(nameListText(lines));
}

} // namespace chosenfiles
