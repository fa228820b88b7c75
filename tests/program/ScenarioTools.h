#pragma once

// What the whole-program scenarios share: the line they tell the test on their standard output,
// the parent's reading of those lines, the media they make with ffmpeg and the segments of the
// lists they leave.

#include "platform/segments/ZRSegmentList.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace scenariotools {

/// One line to the test that reads the scenario's standard output, sent at once.
inline void tell(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

/// What follows "`key` " on the first of the child's `lines` that starts so; empty when none.
inline QString valueAfter(const QStringList& lines, const QString& key) {
    for (const QString& line : lines)
        if (line.startsWith(key + QLatin1Char(' '))) return line.mid(key.size() + 1);
    return QString();
}

/// The segment files the DV list at `path` names, in order; none (a failure added) when it
/// cannot be read.
inline QStringList dvSegmentsOf(const QString& path) {
    std::string error;
    const std::optional<segments::ZRSegmentList> list =
        segments::ZRSegmentList::read(QFile::encodeName(path).toStdString(), &error);
    if (!list) {
        ADD_FAILURE() << path.toStdString() << ": " << error;
        return {};
    }
    EXPECT_EQ(list->kind(), segments::ZRSegmentList::Kind::DV);
    QStringList files;
    for (const segments::ZRSegmentList::Entry& entry : list->entries())
        files.append(QFile::decodeName(QByteArray::fromStdString(entry.path)));
    return files;
}

/// ffmpeg with `arguments`, quiet but for errors, writing over its outputs; whether it worked.
inline bool ffmpeg(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                         QStringLiteral("error"), QStringLiteral("-y")} +
                                 arguments) == 0;
}

} // namespace scenariotools
