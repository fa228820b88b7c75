#pragma once

// What the whole-program scenarios share: the line they tell the test on their standard output
// and the media they make with ffmpeg.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace scenariotools {

/// One line to the test that reads the scenario's standard output, sent at once.
inline void tell(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

/// ffmpeg with `arguments`, quiet but for errors, writing over its outputs; whether it worked.
inline bool ffmpeg(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             QStringList{QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                         QStringLiteral("error"), QStringLiteral("-y")} +
                                 arguments) == 0;
}

} // namespace scenariotools
