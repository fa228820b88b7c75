/*
 * Fills in the format lines a project file leaves out by taking the first profile and standard
 * whose format agrees with every line the file does give. candidates() builds the search order,
 * agrees() tests one entry against the file, and completeFileFormat walks the two together. The
 * remaining functions build the texts shown when no entry agrees and when one was taken. Nothing
 * is kept between calls.
 */
#include "app/ZRFormatCompletion.h"

#include "app/ZRSettingsFile.h"

#include <QCoreApplication>

#include <vector>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ZRSBMainWindow", text);
}

// The order profiles are looked for in: the first-start profile first, in both standards.
std::vector<ZRFormatChoice> candidates() {
    // Each profile adds two entries, NTSC and then PAL (standard index 1 and then 0). The default
    // profile goes first and is skipped in the loop, so with N profiles the list holds 2 × N
    // entries and none twice.
    std::vector<ZRFormatChoice> order;
    const auto add = [&order](int profile) {
        for (const bool ntsc : {true, false})
            order.push_back({profile, ntsc, ZRProfileDialog::formatOf(profile, ntsc ? 1 : 0)});
    };
    add(settingsfile::kDefaultProfileFormat);
    for (int profile = 0; profile < ZRProfileDialog::kProfileCount; ++profile)
        if (profile != settingsfile::kDefaultProfileFormat) add(profile);
    return order;
}

bool agrees(const ZRFormatChoice& choice, const ZRFileFormat& file) {
    const ZRProfileDialog::Format& f = choice.format;
    // Only the lines the file has are compared, so a file with none of them agrees with the first
    // candidate.
    if (file.hasFrame && (file.width != f.width || file.height != f.height)) return false;
    // An NTSC candidate also accepts a rate of exactly 30, although its own rate differs.
    if (file.hasRate && file.frameRate != f.frameRate && !(choice.ntsc && file.frameRate == 30.0))
        return false;
    return !file.hasSound || file.sampleRate == f.sampleRate;
}

QString rateText(double frameRate) {
    // 'g' with six significant digits prints 25 as "25" and 29.97 as "29.97", with no trailing
    // zeros.
    return QString::number(frameRate, 'g', 6);
}

} // namespace

std::optional<ZRFormatChoice> completeFileFormat(const ZRFileFormat& file) {
    for (ZRFormatChoice choice : candidates()) {
        if (!agrees(choice, file)) continue;
        // The file's own rate replaces the profile's, so an NTSC match on 30 keeps 30.
        if (file.hasRate) choice.format.frameRate = file.frameRate;
        return choice;
    }
    return std::nullopt;
}

QString formatCompletionRefusal(const ZRFileFormat& file, const QStringList& missing) {
    QStringList says;
    if (file.hasFrame) says << QStringLiteral("%1 x %2").arg(file.width).arg(file.height);
    if (file.hasRate) says << tr("%1 frames a second").arg(rateText(file.frameRate));
    if (file.hasSound) says << tr("%1 Hz sound").arg(file.sampleRate);
    // Both %1 in the sentence receive the joined values, and %2 receives the missing line names.
    return tr("the file says %1 and leaves out the lines %2; no profile makes %1, and a project "
              "takes either the whole format its file gives or one profile's")
        .arg(says.join(QLatin1String(", ")), missing.join(QLatin1String(", ")));
}

QString profileFormatText(int profile, bool ntsc, int width, int height, double frameRate,
                          int sampleRate) {
    return tr("%1 %2: %3 x %4 at %5 frames a second with %6 Hz sound")
        .arg(ZRProfileDialog::profileName(profile),
             ntsc ? QStringLiteral("NTSC") : QStringLiteral("PAL"))
        .arg(width)
        .arg(height)
        .arg(rateText(frameRate))
        .arg(sampleRate);
}
