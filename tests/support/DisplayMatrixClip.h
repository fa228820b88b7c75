#pragma once

// Clips whose video stream carries a display matrix of the test's choosing, as phones and
// cameras store them: turned (a portrait clip), mirrored (a front camera's) or both. The ffmpeg
// command of the test machines writes turns only ("-metadata:s:v rotate=90").

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport {

using DisplayMatrix = std::array<int32_t, 9>;

/// The matrix FFmpeg makes for a turn by `degrees` (`av_display_rotation_set`: 90 turns the
/// picture clockwise as shown, as `av_display_rotation_get` reads it back as -90), then, when
/// `mirror`, a mirror left to right of what is shown (`av_display_matrix_flip`).
inline DisplayMatrix displayMatrix(double degrees, bool mirror) {
    DisplayMatrix matrix{};
    av_display_rotation_set(matrix.data(), degrees);
    av_display_matrix_flip(matrix.data(), mirror ? 1 : 0, 0);
    return matrix;
}

/// The matrix with the four words of its 2 x 2 part given (1, -1 or 0 each), as a file stores
/// them: a b / c d.
inline DisplayMatrix displayMatrix(int a, int b, int c, int d) {
    return DisplayMatrix{a * 65536, b * 65536, 0, c * 65536, d * 65536, 0, 0, 0, 1 << 30};
}

/// Copies every stream of `source` into `target` (an MP4 or MOV file, by its name), its video
/// stream carrying `matrix`. True when the file was written.
inline bool writeWithDisplayMatrix(const std::string& source, const std::string& target,
                                   const DisplayMatrix& matrix) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, source.c_str(), nullptr, nullptr) < 0) return false;
    AVFormatContext* out = nullptr;
    bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
              avformat_alloc_output_context2(&out, nullptr, nullptr, target.c_str()) >= 0;
    for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(out, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) >= 0;
        if (!ok) break;
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[i]->time_base;
        if (in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            auto* data = static_cast<uint8_t*>(av_malloc(sizeof(matrix)));
            ok = data != nullptr;
            if (!ok) break;
            std::memcpy(data, matrix.data(), sizeof(matrix));
            ok = av_stream_add_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, data, sizeof(matrix)) >=
                 0;
            if (!ok) av_free(data);
        }
    }
    ok = ok && avio_open(&out->pb, target.c_str(), AVIO_FLAG_WRITE) >= 0;
    ok = ok && avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = ok ? av_packet_alloc() : nullptr;
    while (ok && packet && av_read_frame(in, packet) >= 0) {
        const unsigned index = unsigned(packet->stream_index);
        av_packet_rescale_ts(packet, in->streams[index]->time_base, out->streams[index]->time_base);
        packet->pos = -1;
        ok = av_interleaved_write_frame(out, packet) >= 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    if (ok) ok = av_write_trailer(out) >= 0;
    if (out && out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return ok;
}

/// Where a clip's stored top left corner is shown.
enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

/// A 0.2 s H.264 clip of `width` x `height` (even sides), blue with a red top left corner (a
/// quarter of each side), carrying `matrix` when given (made once a test process, by the ffmpeg
/// command); "" when it could not be made. `extra` adds ffmpeg options (a pixel shape: "-aspect
/// 16:9").
inline std::string cornerClip(int width, int height, const DisplayMatrix* matrix = nullptr,
                              const std::string& extra = "") {
    const QString folder = homeFolder() + QStringLiteral("/oriented");
    QDir().mkpath(folder);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string name = size;
    for (const char c : extra)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const std::string plain = folder.toStdString() + "/corner_" + name + ".mp4";
    if (!QFile::exists(QString::fromStdString(plain))) {
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i \"color=c=blue:s=" + size +
            ":r=25:d=0.2,format=yuv420p,drawbox=x=0:y=0:w=" + std::to_string(width / 4) +
            ":h=" + std::to_string(height / 4) +
            ":color=red:t=fill\" -c:v libx264 -preset ultrafast -pix_fmt yuv420p " + extra +
            " -f mp4 '" + plain + "'";
        if (std::system(command.c_str()) != 0) return {};
    }
    if (!matrix) return plain;
    std::string words;
    for (const int32_t word : *matrix)
        words += "_" + std::to_string(word);
    const std::string path = folder.toStdString() + "/corner_" + name + words + ".mp4";
    if (QFile::exists(QString::fromStdString(path))) return path;
    return writeWithDisplayMatrix(plain, path, *matrix) ? path : std::string();
}

} // namespace testsupport
