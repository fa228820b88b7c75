#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace segments {

/// Counts the picture start codes (00 00 01 00) in `data`, a piece of one video elementary
/// stream; `carry` keeps the last bytes seen between pieces (start it at 0xFFFFFFFF).
int64_t countPictures(std::span<const uint8_t> data, uint32_t& carry);

/// What `endTornTail` did.
struct TailEnd {
    bool done = false;           ///< false: the file could not be read or changed
    int64_t picturesDropped = 0; ///< pictures that became padding
};

/// Makes the end of an MPEG program stream cut short at a pack boundary decode cleanly, in
/// place (the file keeps its length, so that a full disk does not stop it): of its first
/// `length` bytes (whole packs), the video from the start of its last picture (with the headers
/// that open it: sequence, group of pictures) becomes padding, as does the sound that starts at
/// or after that picture's time and a last sound frame that does not end within its packet.
/// A packet cut inside is shortened and a padding packet fills its pack. Only the last few
/// megabytes are read.
/// Thread-safety: reentrant; the caller holds the file.
TailEnd endTornTail(const std::string& path, int64_t length);

} // namespace segments
