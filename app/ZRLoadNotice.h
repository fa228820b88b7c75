#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

/// The text of the notice after a load that could not take everything as it was: for each kind
/// of `ZRLoadFailedEvent::What` among `misses` (the names each notice of that kind told), what
/// happened to them and their names (a few, then "and N more"; empty and repeated names left
/// out). `projectFormat` names the format the project has (`profileFormatText`), for a file that
/// left format lines out. Empty when `misses` holds nothing.
QString loadNoticeText(const QMap<int, QStringList>& misses, const QString& projectFormat);
