#pragma once

/// How the process meets the file size limit (`ulimit -f`, RLIMIT_FSIZE).
namespace platform {

/// Makes a write past the file size limit fail with EFBIG, as on a full disk, instead of ending
/// the process with SIGXFSZ: the program's writers then report a file too large (a capture stops
/// and keeps what it wrote, the start-up repair of a capture cut short says why and tries again
/// at the next start). Programs the process starts keep the default. Call at the start of
/// `main`, before other threads run.
void failWritesPastFileSizeLimit();

} // namespace platform
