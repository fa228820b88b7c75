#include "views/ZRClipStatusText.h"

#include "editor/ZRScopedPos.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRObjectFactory.h"
#include "engine/api/IZRPos.h"

#include <QCoreApplication>
#include <QRegularExpression>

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
