#include "browser/ZRChosenFiles.h"

#include "browser/ZRClipFolderStore.h"
#include "classes/helpers/ZRTextFormat.h"
#include "platform/media/PictureLimits.h"
#include "platform/segments/ZRSegmentList.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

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

QString importRefusalOf(const QString& path) {
    // The picture's header says its size: nothing is decoded.
    const QSize size = QImageReader(path).size();
    if (!size.isValid() || mediaimport::pictureFits(size.width(), size.height())) return {};
    const QLocale locale;
    return tr("it is too large: %1 x %2 pixels, and the largest picture the program reads has "
              "%3 pixels (%4 x %5)")
        .arg(size.width())
        .arg(size.height())
        .arg(locale.toString(qlonglong(mediaimport::kMaxPicturePixels)))
        .arg(mediaimport::kMaxPictureWidth)
        .arg(mediaimport::kMaxPictureHeight);
}

QString notAddedLine(const QString& path, const QString& why) {
    return QFileInfo(path).fileName() + QStringLiteral(": ") + why;
}

QString notAddedMessage(const QStringList& lines) {
    return tr("These files were not added:\n%1").arg(nameListText(lines));
}

} // namespace chosenfiles
