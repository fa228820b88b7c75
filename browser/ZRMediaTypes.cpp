/*
 * Holds one table of media file extensions, each tagged video, picture or sound, and builds the
 * Add Files dialog's filter text from it. patterns walks the table in its own order and writes a
 * glob for each entry of a requested kind. addFilesFilter wraps those globs in translated labels
 * and joins the labels into lines, one filter a line.
 */
#include "browser/ZRMediaTypes.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>
#include <initializer_list>

namespace mediatypes {

namespace {

enum class Kind { Video, Audio, Picture };

struct Type {
    const char* extension; // upper case, without the dot
    Kind kind;
};

// Lists (OVL, MVL) are read segment by segment; BMP's RLE and MMV are names older files carry.
constexpr std::array kTypes = {
    Type{"AVI", Kind::Video},    Type{"OVL", Kind::Video},   Type{"MVL", Kind::Video},
    Type{"MPG", Kind::Video},    Type{"MPEG", Kind::Video},  Type{"MMV", Kind::Video},
    Type{"MP4", Kind::Video},    Type{"M4V", Kind::Video},   Type{"MOV", Kind::Video},
    Type{"MKV", Kind::Video},    Type{"WEBM", Kind::Video},  Type{"TS", Kind::Video},
    Type{"M2TS", Kind::Video},   Type{"MTS", Kind::Video},   Type{"VOB", Kind::Video},
    Type{"DV", Kind::Video},     Type{"DIF", Kind::Video},   Type{"FLV", Kind::Video},
    Type{"WMV", Kind::Video},    Type{"ASF", Kind::Video},   Type{"3GP", Kind::Video},
    Type{"OGV", Kind::Video},    Type{"TGA", Kind::Picture}, Type{"JPG", Kind::Picture},
    Type{"JPEG", Kind::Picture}, Type{"BMP", Kind::Picture}, Type{"RLE", Kind::Picture},
    Type{"GIF", Kind::Picture},  Type{"TIF", Kind::Picture}, Type{"TIFF", Kind::Picture},
    Type{"IFF", Kind::Picture},  Type{"PNG", Kind::Picture}, Type{"WEBP", Kind::Picture},
    Type{"WAV", Kind::Audio},    Type{"MP3", Kind::Audio},   Type{"MP2", Kind::Audio},
    Type{"MP1", Kind::Audio},    Type{"AU", Kind::Audio},    Type{"AIFF", Kind::Audio},
    Type{"AIF", Kind::Audio},    Type{"8SVX", Kind::Audio},  Type{"FLAC", Kind::Audio},
    Type{"OGG", Kind::Audio},    Type{"OGA", Kind::Audio},   Type{"OPUS", Kind::Audio},
    Type{"M4A", Kind::Audio},    Type{"AAC", Kind::Audio},   Type{"AC3", Kind::Audio},
    Type{"WMA", Kind::Audio},
};

// Translates in the browser panel's context, so these labels share its translations.
QString tr(const char* text) {
    return QCoreApplication::translate("ZRSBBrowser", text);
}

// " *.A *.B " for the types of the given kinds, in the list's order.
QString patterns(std::initializer_list<Kind> kinds) {
    // The leading space and the space after each glob make the result sit inside a label's
    // parentheses: for Audio the text is " *.WAV *.MP3 ... *.WMA ", which gives "All Audio Formats
    // ( *.WAV ... *.WMA )".
    QString text = QStringLiteral(" ");
    // The table is the outer loop, so the order of the kinds passed changes nothing: all media
    // comes out as videos, then pictures, then sounds, as listed.
    for (const Type& type : kTypes)
        for (const Kind kind : kinds)
            if (type.kind == kind)
                text += QStringLiteral("*.%1 ").arg(QLatin1String(type.extension));
    return text;
}

} // namespace

// The %1 is filled in after translation, so translators see each label with its placeholder.
QString addFilesFilter() {
    return QStringList{
        tr("All Media types (%1)").arg(patterns({Kind::Video, Kind::Picture, Kind::Audio})),
        tr("All Video Formats (%1)").arg(patterns({Kind::Video})),
        tr("All Audio Formats (%1)").arg(patterns({Kind::Audio})),
        tr("All Image Formats (%1)").arg(patterns({Kind::Picture})),
        tr("CompuServe ( *.GIF )"),
        tr("JPEG ( *.JPG *.JPEG )"),
        tr("BMP ( *.BMP *.RLE )"),
        tr("All Files ( *.* )")}
        .join(QLatin1Char('\n'));
}

} // namespace mediatypes
