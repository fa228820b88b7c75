/*
 * Turns numbers, byte sizes, durations, times, identifiers and codes into the texts shown to the
 * user and in trace output, and prepares long names so a wrapping label can break them. Every
 * hexadecimal text goes through hexDigits and decimal padding through zeroPaddedNumber, which
 * twoDigits and hmsText reuse. wrappableText only inserts zero-width spaces, which unwrappedText
 * removes again, so a text that held none comes back unchanged. No function keeps state between
 * calls; the only shared data are constant tables.
 */
#include "classes/helpers/ZRTextFormat.h"

#include <algorithm>
#include <cstring>

namespace {

// The value is padded with '0' to `width` before upper-casing; a value with more digits than
// `width` is never cut.
QString hexDigits(uint64_t value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

QString twoDigits(int64_t value) {
    return zeroPaddedNumber(int(value), 2);
}

} // namespace

QString numberText(int value) {
    return QString::number(value, 10);
}

QString frameSizeText(int width, int height) {
    return QString::number(width) + QLatin1Char('x') + QString::number(height);
}

// The minus sign takes one place of the width: -5 at width 3 gives "-05". The magnitude is negated
// in 64 bits, so the most negative int is shown too.
QString zeroPaddedNumber(int value, int width) {
    if (value < 0) {
        const QString magnitude = QString::number(-int64_t(value));
        return QLatin1Char('-') + magnitude.rightJustified(width - 1, QLatin1Char('0'));
    }
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString hexNumberText(uint32_t value, int width) {
    return hexDigits(value, width);
}

QString hex64Text(const void* value, int bytes) {
    if (!value) return QString();
    uint64_t v = 0;
    std::memcpy(&v, value, sizeof v);
    bytes = qBound(1, bytes, 8);
    // Keeps only the low `bytes` bytes: with bytes 2 the mask is 0xFFFF and the text has 4 digits.
    if (bytes < 8) v &= (uint64_t(1) << (8 * bytes)) - 1;
    return hexDigits(v, 2 * bytes);
}

QString hexBytesText(const unsigned char* data, int length) {
    if (!data) return QString();
    QString text;
    text.reserve(2 * qMax(0, length));
    // Walks from the last byte to the first, so {0x34, 0x12} gives "1234".
    for (int i = length - 1; i >= 0; --i)
        text += hexDigits(data[i], 2);
    return text;
}

QString pointerText(const void* pointer) {
    const auto value = reinterpret_cast<uintptr_t>(pointer);
    if (value == 0) return QStringLiteral("NULL");
    if (value == 0xBAADF00Du || value == 0xCDCDCDCDu || value == 0xFEEEFEEEu)
        return QStringLiteral("BAD");
    return QLatin1Char('@') + hexDigits(value, 2 * int(sizeof(void*)));
}

QString eventCodeText(int32_t code) {
    return QStringLiteral("EC_") + hexDigits(uint32_t(code), 8);
}

QString guidText(const ZRGuid& guid) {
    QString data4;
    // The eight data4 bytes follow one another as 16 digits with no dash between them.
    for (uint8_t byte : guid.data4)
        data4 += hexDigits(byte, 2);
    return QStringLiteral("{%1-%2-%3-%4}")
        .arg(hexDigits(guid.data1, 8), hexDigits(guid.data2, 4), hexDigits(guid.data3, 4), data4);
}

QString devEnumCategoryText(const ZRGuid& guid) {
    return QStringLiteral("DevEnumCategory") + guidText(guid);
}

QString hmsText(int hours, int minutes, int seconds) {
    return zeroPaddedNumber(hours, 2) + QLatin1Char(':') + zeroPaddedNumber(minutes, 2) +
           QLatin1Char(':') + zeroPaddedNumber(seconds, 2);
}

QString secondsToHmsText(int seconds) {
    // 3725 seconds gives 1, 2 and 5, so "01:02:05"; hours above 99 just take more digits.
    return hmsText(seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

QString formatByteSize(int64_t bytes, int digits) {
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // The magnitude in 64 unsigned bits: the most negative value has no signed negation.
    const uint64_t magnitude = bytes < 0 ? uint64_t(0) - uint64_t(bytes) : uint64_t(bytes);
    // Below 1000 there is no unit and no decimals: 999 gives "999 ".
    if (magnitude < 1000) return sign + QString::number(magnitude) + QLatin1Char(' ');
    digits = qMax(digits, 4);
    static const char kUnits[] = " kMGTPE";
    double value = double(magnitude);
    int unit = 0;
    // Divides by 1024 while the value has four digits, stopping at 'E', the last unit: 1536
    // becomes 1.5 with unit 'k'.
    while (value >= 1000.0 && unit < int(sizeof kUnits) - 2) {
        value /= 1024.0;
        ++unit;
    }
    // The decimals shrink as the integer part grows so the total digit count stays `digits`: at 4,
    // 1.5 gives "1.500" and 150 gives "150.0".
    const int precision = value < 10.0 ? digits - 1 : value < 100.0 ? digits - 2 : digits - 3;
    return sign + QString::number(value, 'f', precision) + QLatin1Char(' ') +
           QLatin1Char(kUnits[unit]);
}

QString formatDuration(int64_t seconds) {
    const int64_t s = seconds;
    // A negative duration also takes this branch and shows as negative seconds.
    if (s < 60) return QString::number(s) + QStringLiteral(" sec");
    const int64_t m = s / 60;
    if (m < 60)
        return QString::number(m) + QStringLiteral(" min ") + twoDigits(s % 60) +
               QStringLiteral(" sec");
    const int64_t h = m / 60;
    if (h < 24)
        return QString::number(h) + QStringLiteral(" h ") + twoDigits(m % 60) +
               QStringLiteral(" min");
    const int64_t d = h / 24;
    if (d < 7)
        return QString::number(d) + QStringLiteral(" d ") + twoDigits(h % 24) +
               QStringLiteral(" h");
    if (d < 30)
        return QString::number(d / 7) + QStringLiteral(" w ") + QString::number(d % 7) +
               QStringLiteral(" d");
    // A month is counted as 30 days and a year as 12 such months.
    const int64_t n = d / 30;
    if (n < 12)
        return QString::number(n) + QStringLiteral(" mon ") + twoDigits(d % 30) +
               QStringLiteral(" d");
    return QString::number(n / 12) + QStringLiteral(" a ") + QString::number(n % 12) +
           QStringLiteral(" mon");
}

QString nameListText(const QStringList& names, int shown, const QString& separator) {
    // Reserving one place for the "and N more" line needs at least two shown.
    shown = std::max(shown, 2);
    if (names.size() <= shown) return names.join(separator);
    // Seven names with shown 5 give the first four, then "and 3 more".
    const int listed = shown - 1;
    return names.mid(0, listed).join(separator) + separator + QStringLiteral("and ") +
           QString::number(names.size() - listed) + QStringLiteral(" more");
}

namespace {
constexpr QChar kBreak(0x200B);
} // namespace

QString unwrappedText(QString text) {
    return text.remove(kBreak);
}

QString wrappableText(const QString& text, int longest) {
    longest = std::max(longest, 2);
    QString out;
    out.reserve(text.size() + text.size() / longest + 8);
    qsizetype runStart = 0;
    // Text is taken in runs of non-space characters; only a run longer than `longest` is changed.
    while (runStart < text.size()) {
        qsizetype runEnd = runStart;
        while (runEnd < text.size() && !text.at(runEnd).isSpace())
            ++runEnd;
        if (runEnd - runStart <= longest) {
            out += QStringView(text).mid(runStart, runEnd - runStart);
        } else {
            int sinceBreak = 0;
            for (qsizetype i = runStart; i < runEnd; ++i) {
                const QChar c = text.at(i);
                out += c;
                ++sinceBreak;
                // A break goes after a mark or after `longest` characters without one, never after
                // the last character of a run, so no break sits before the following space or at
                // the end.
                const bool mark = c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                                  c == QLatin1Char('.') || c == QLatin1Char('-') ||
                                  c == QLatin1Char('_');
                // A surrogate pair is never split.
                if (i + 1 < runEnd && !c.isHighSurrogate() && (mark || sinceBreak >= longest)) {
                    out += kBreak;
                    sinceBreak = 0;
                }
            }
        }
        // The spaces (and line breaks) after the run.
        while (runEnd < text.size() && text.at(runEnd).isSpace())
            out += text.at(runEnd++);
        runStart = runEnd;
    }
    return out;
}

QString tvStandardText(int32_t standard) {
    static const struct {
        int32_t value;
        const char* name;
    } kStandards[] = {
        {0x000000, "None"},        {0x000001, "NTSC M"},    {0x000002, "NTSC M J"},
        {0x000004, "NTSC 433"},    {0x000007, "NTSC Mask"}, {0x000010, "PAL B"},
        {0x000020, "PAL D"},       {0x000080, "PAL H"},     {0x000100, "PAL I"},
        {0x000200, "PAL M"},       {0x000400, "PAL N"},     {0x000800, "PAL 60"},
        {0x001000, "SECAM B"},     {0x002000, "SECAM D"},   {0x004000, "SECAM G"},
        {0x008000, "SECAM H"},     {0x010000, "SECAM K"},   {0x020000, "SECAM K1"},
        {0x040000, "SECAM L"},     {0x080000, "SECAM L1"},  {0x0FF000, "SECAM Mask"},
        {0x100000, "PAL N Combo"}, {0x100FB0, "PAL Mask"},  {0x1FFFB0, "PAL SECAM Mask"},
    };
    for (const auto& s : kStandards) {
        if (s.value == standard) return QString::fromLatin1(s.name);
    }
    // Only exact table values are named; a combination of bits that is not listed gets the
    // hexadecimal form.
    return QStringLiteral("Format #") + hexDigits(uint32_t(standard), 8);
}
