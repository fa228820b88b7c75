/*
 * Rules for the MPEG maximum and average bit-rate texts, each a function from the texts as they
 * stand to an `Outcome`. Typed commits clamp through `clampToLimits`, the maximum's commit may ask
 * `warn`, and every rule but `pickMaximum` ends in `averageNotAboveMaximum`, which gives a larger
 * average the maximum's text and a beep. Texts are compared through `value`, so a non-number
 * counts as 0.
 */
#include "output/ZRBitrateRules.h"

namespace bitrate {

// Picks are not clamped, so the last average, 2250000, stands though below `kLowest`; each average
// lies under its paired maximum.
const char* const kMaximumItems[kItemCount] = {"8000000", "7000000", "6000000", "5000000",
                                               "3000000"};
const char* const kAverageItems[kItemCount] = {"6000000", "5250000", "4200000", "3750000",
                                               "2250000"};

long long value(const QString& text) {
    bool ok = false;
    // Whitespace around the digits is ignored; a failed parse gives 0.
    const long long v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

namespace {

// Clamps `text` in place to the limits; answers whether it had to.
bool clampToLimits(QString& text) {
    // A non-number reads as 0 and so becomes "3000000" with a beep.
    const long long v = value(text);
    if (v < kLowest) {
        text = QString::number(kLowest);
        return true;
    }
    if (v > kHighest) {
        text = QString::number(kHighest);
        return true;
    }
    return false;
}

void averageNotAboveMaximum(Outcome& out) {
    if (value(out.average) > value(out.maximum)) {
        ++out.beeps;
        out.average = out.maximum;
    }
}

} // namespace

Outcome commitMaximum(const QString& maximum, const QString& average, bool warningSuppressed,
                      const Warn& warn) {
    Outcome out{maximum, average, 0, std::nullopt};
    if (clampToLimits(out.maximum)) ++out.beeps;
    // Typed "12000000" is clamped to "10000000" with one beep; being above 8000000, it is what
    // `warn` is asked about.
    if (value(out.maximum) > kWarnAbove && !warningSuppressed) {
        // The warning asks about the value that is used: the clamped one, as the box then shows
        // it (with the limit's beep first).
        const WarningAnswer answer = warn ? warn(out) : WarningAnswer{};
        // The caller made the limit's beeps before the warning opened, so only the average rule's
        // beep can follow.
        out.beeps = 0;
        out.dontShowAgain = answer.dontShowAgain;
        if (!answer.accepted) out.maximum = QString::number(kWarnAbove);
    }
    averageNotAboveMaximum(out);
    return out;
}

Outcome commitAverage(const QString& maximum, const QString& average) {
    Outcome out{maximum, average, 0, std::nullopt};
    if (clampToLimits(out.average)) ++out.beeps;
    averageNotAboveMaximum(out);
    return out;
}

Outcome pickMaximum(int item, const QString& maximum, const QString& average) {
    if (item < 0 || item >= kItemCount) return Outcome{maximum, average, 0, std::nullopt};
    return Outcome{QLatin1String(kMaximumItems[item]), QLatin1String(kAverageItems[item]), 0,
                   std::nullopt};
}

Outcome pickAverage(const QString& maximum, const QString& average) {
    Outcome out{maximum, average, 0, std::nullopt};
    averageNotAboveMaximum(out);
    return out;
}

} // namespace bitrate
