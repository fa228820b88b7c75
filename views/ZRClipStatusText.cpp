#include "views/ZRClipStatusText.h"

#include "editor/ZRScopedPos.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRObjectFactory.h"
#include "engine/api/IZRPos.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ZRClipStatusText", text);
}

/// The engine's text of `pos`, `lessFrames` frames earlier (never before the start).
QString timecode(IZRObjectFactory* factory, const IZRPos* pos, int lessFrames = 0) {
    if (!pos) return QString();
    ZRScopedPos p(factory, pos);
    for (int i = 0; i < lessFrames; ++i)
        p->decrement();
    return QString::fromLatin1(p->toText());
}

} // namespace

QString clipStatusText(IZRObjectFactory* factory, IZRObject* object) {
    if (!factory || !object) return QString();
    return QStringLiteral("[") + QString::fromUtf8(object->name()) + QStringLiteral("] ") +
           tr("start:") + ' ' + timecode(factory, object->startPos()) + ' ' + tr("end:") + ' ' +
           timecode(factory, object->endPos()) + ' ' + tr("duration:") + ' ' +
           timecode(factory, object->duration()) + ' ' + tr("mark-in:") + ' ' +
           timecode(factory, object->markIn()) + ' ' + tr("mark-out:") + ' ' +
           timecode(factory, object->markOut(), 1);
}

bool isObjectStatusText(const QString& text) {
    static const QRegularExpression described(QStringLiteral("^(Transition )?\\[.*\\]:? ") +
                                                  QRegularExpression::escape(tr("start:")),
                                              QRegularExpression::DotMatchesEverythingOption);
    return described.match(text).hasMatch();
}

QString fittedObjectStatusText(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width || !isObjectStatusText(text)) return text;
    static const QRegularExpression parts(QStringLiteral("^((?:Transition )?\\[)(.*)(\\]:? .*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = parts.match(text);
    if (!match.hasMatch()) return text;
    const QString head = match.captured(1), name = match.captured(2), tail = match.captured(3);
    const int room = std::max(width - metrics.horizontalAdvance(head + tail), 0);
    // The file's own name says the most: its folders give way first.
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) {
        const QString file = name.mid(slash);
        const int fileWidth = metrics.horizontalAdvance(file);
        if (fileWidth < room)
            return head + metrics.elidedText(name.left(slash), Qt::ElideMiddle, room - fileWidth) +
                   file + tail;
    }
    return head + metrics.elidedText(name, Qt::ElideMiddle, room) + tail;
}
