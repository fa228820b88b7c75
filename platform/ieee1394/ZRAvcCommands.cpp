/*
 * Builds and reads AV/C frames for a tape subunit. request turns a transport state code and
 * parameter into a control frame, through the mode table for mode codes and through a list of
 * accepted operands for each other state. The status requests ask for transport state, time code,
 * signal mode and absolute track. Each parser first checks that its reply answers that exact
 * request, by response nibble, subunit and opcode. Time codes are packed BCD, hours in the top
 * byte and frames in the lowest; they are validated, turned into frame counts and back, and use
 * drop-frame counting only when ntsc is set. modeCode maps a reported state back to a mode code.
 */
#include "platform/ieee1394/ZRAvcCommands.h"

namespace zravc {

namespace {

// Control frames carry the opcode at byte 2 and the operand at byte 3, the two bytes answers later
// compares.
Frame control(uint8_t opcode, uint8_t operand) {
    return {kControl, kTapeSubunit, opcode, operand};
}

// The tape command each mode code implies: the state the transport reports once the mode is
// reached. Codes the table accepts but no tape command reaches fail without sending.
bool modeCommand(long mode, Frame* frame) {
    struct Row {
        long mode;
        uint8_t opcode, operand;
    };
    static constexpr Row kRows[] = {
        {4296, kOpPlay, 0x75}, {4297, kOpWind, 0x60},   {4298, kOpPlay, 0x7D},
        {4300, kOpWind, 0x75}, {4301, kOpWind, 0x65},   {4302, kOpRecord, 0x75},
        {4304, kOpPlay, 0x30}, {4904, kOpRecord, 0x7D}, {4905, kOpPlay, 0x40},
        {5029, kOpPlay, 0x3F}, {5030, kOpPlay, 0x31},   {5031, kOpPlay, 0x4F},
        {5032, kOpPlay, 0x41}, {5035, kOpPlay, 0x65},
    };
    for (const Row& row : kRows)
        if (row.mode == mode) {
            *frame = control(row.opcode, row.operand);
            return true;
        }
    return false;
}

// Wider than the command table, so some accepted codes reach fromMode and come back Unsupported.
bool isModeCode(long code) {
    return (code >= 4296 && code <= 4308) || code == 4376 || code == 4377 || code == 4904 ||
           code == 4905 || code == 4908 || (code >= 5029 && code <= 5035);
}

Request fromMode(long mode) {
    Request r;
    r.kind = modeCommand(mode, &r.frame) ? Request::Kind::Command : Request::Kind::Unsupported;
    return r;
}

Request command(Frame frame) {
    return {Request::Kind::Command, std::move(frame)};
}

// The mode a shuttle speed selects; 0 for none (-8 has a command of its own).
long modeOfSpeed(long speed) {
    // Example: speed 5 falls in 2 to 7, selecting mode 5030, which modeCommand turns into kOpPlay
    // with operand 0x31.
    if (speed == 0) return 4298;
    if (speed == 1) return 4304;
    if (speed >= 2 && speed <= 7) return 5030;
    if (speed == 8) return 4296;
    if (speed >= 9 && speed <= 15) return 5029;
    if (speed == -1) return 4905;
    if (speed >= -7 && speed <= -2) return 5032;
    if (speed >= -15 && speed <= -9) return 5031;
    return 0;
}

// Nibble 0 is the lowest four bits, so for 0x12345678 nibble 1 is 7.
int digit(uint32_t v, int nibble) {
    return int((v >> (nibble * 4)) & 0xF);
}

// Keeps only the last two decimal digits: 42 gives 0x42 and 123 gives 0x23.
uint32_t bcd2(long v) {
    return uint32_t((v / 10) % 10) << 4 | uint32_t(v % 10);
}

} // namespace

Request request(long state, long parameter, bool ntsc) {
    // Mode codes are tested first, so a state that is a mode code never reaches the switch.
    if (isModeCode(state)) return fromMode(state);
    switch (state) {
    case kRequestSpeed:
        // Speed -8 bypasses the mode table; any speed modeOfSpeed maps to 0 yields an empty
        // request.
        if (parameter == -8) return command(control(kOpPlay, 0x48));
        if (const long mode = modeOfSpeed(parameter)) return fromMode(mode);
        return {};
    case kRequestPlayReverse:
        return command(control(kOpPlay, 0x65));
    case kRequestLocate: {
        // The parameter is a BCD time code. Example: 0x00000100 at 25 frames is one second, count
        // 25, sent as the little-endian bytes 0x19, 0x00, 0x00 after operand 0x20. A negative
        // parameter or an invalid time code gives an empty request.
        const long count = frameCount(uint32_t(parameter), ntsc);
        if (count < 0 || parameter < 0) return {};
        return command({kControl, kTapeSubunit, kOpAbsoluteTrack, 0x20, uint8_t(count & 0xFF),
                        uint8_t((count >> 8) & 0xFF), uint8_t((count >> 16) & 0xFF), 0xFF});
    }
    case kRequestOpcode40:
        if (parameter == 0 || parameter == 1 || parameter == 0x25 || parameter == 0x35)
            return command(control(0x40, uint8_t(parameter)));
        return {};
    case kRequestLoadMedium:
        if (parameter == 0x60) return command(control(kOpLoadMedium, 0x60));
        return {};
    case kRequestRecord:
        if (parameter == 0x30 || parameter == 0x40 || parameter == 0x75 || parameter == 0x7D)
            return command(control(kOpRecord, uint8_t(parameter)));
        return {};
    case kRequestPlay:
        if ((parameter >= 0x30 && parameter <= 0x4F) || parameter == 0x65 || parameter == 0x6D ||
            parameter == 0x75 || parameter == 0x7D)
            return command(control(kOpPlay, uint8_t(parameter)));
        return {};
    case kRequestWind:
        if (parameter == 0x45 || parameter == 0x60 || parameter == 0x65 || parameter == 0x75)
            return command(control(kOpWind, uint8_t(parameter)));
        return {};
    default:
        return {};
    }
}

Frame transportStateRequest() {
    return {kStatus, kTapeSubunit, kOpTransportState, 0x7F};
}

Frame timeCodeRequest() {
    return {kStatus, kTapeSubunit, kOpTimeCode, 0x71, 0xFF, 0xFF, 0xFF, 0xFF};
}

Frame signalModeRequest() {
    return {kStatus, kTapeSubunit, kOpOutputSignalMode, 0xFF};
}

Frame absoluteTrackRequest() {
    return {kStatus, kTapeSubunit, kOpAbsoluteTrack, 0x71, 0xFF, 0xFF, 0xFF, 0xFF};
}

bool answers(std::span<const uint8_t> request, std::span<const uint8_t> reply, uint8_t expected) {
    // The reply must be at least as long as the request; only the response nibble of byte 0, the
    // subunit and the opcode are compared.
    if (request.size() < 3 || reply.size() < request.size()) return false;
    return (reply[0] & 0x0F) == expected && reply[1] == request[1] && reply[2] == request[2];
}

bool transportState(std::span<const uint8_t> reply, long* state, long* parameter) {
    if (reply.size() < 4 || (reply[0] & 0x0F) != kStable || reply[1] != kTapeSubunit) return false;
    const uint8_t opcode = reply[2], operand = reply[3];
    // The answer names the transport's mode; an echo of the inquiry's own opcode is reported as
    // the base code with the opcode and operand packed, anything else answers another command.
    if (opcode >= kOpLoadMedium && opcode <= kOpWind) {
        *state = kRequestBase + opcode;
        *parameter = operand;
    } else if (opcode == kOpTransportState) {
        *state = kRequestBase;
        *parameter = long(opcode) << 8 | operand;
    } else {
        return false;
    }
    return true;
}

bool validTimeCode(uint32_t bcd, bool ntsc) {
    // Only 30-frame counting drops frames: on a 625-line tape the bit stays part of the frames
    // digit, which it makes too large.
    const bool drop = ntsc && isDropFrame(bcd);
    // Digits come from timeCodeDigits only in drop-frame counting; otherwise the raw value is
    // checked.
    const uint32_t digits = drop ? timeCodeDigits(bcd) : bcd;
    for (int n = 0; n < 8; ++n)
        if (digit(digits, n) > 9) return false;
    const int frames = digit(digits, 1) * 10 + digit(digits, 0);
    const int seconds = digit(digits, 3) * 10 + digit(digits, 2);
    const int minutes = digit(digits, 5) * 10 + digit(digits, 4);
    // In drop-frame counting the labels 00 and 01 do not exist at second 00 of any minute except
    // each tenth.
    if (drop && seconds == 0 && frames < 2 && minutes % 10 != 0) return false;
    return frames < (ntsc ? 30 : 25) && seconds < 60 && minutes < 60;
}

long timeCode(std::span<const uint8_t> reply, bool ntsc) {
    const Frame req = timeCodeRequest();
    if (!answers(req, reply, kStable)) return -1;
    const uint32_t bcd =
        uint32_t(reply[4]) << 24 | uint32_t(reply[5]) << 16 | uint32_t(reply[6]) << 8 | reply[7];
    return validTimeCode(bcd, ntsc) ? long(bcd) : -1;
}

long timeCodeFromTrack(std::span<const uint8_t> reply, bool ntsc) {
    const Frame req = absoluteTrackRequest();
    if (!answers(req, reply, kStable)) return -1;
    const long track = long(reply[4]) | long(reply[5]) << 8 | long(reply[6]) << 16;
    // The three reply bytes are read little-endian as a track count and divided by a factor that
    // depends on the standard before conversion.
    return long(timeCodeOf(track / (ntsc ? 20 : 24), ntsc));
}

std::optional<bool> signalModeNtsc(std::span<const uint8_t> reply) {
    // 0xFF is the request's own operand: no mode was given.
    if (!answers(signalModeRequest(), reply, kStable) || reply[3] == 0xFF) return std::nullopt;
    // True when the top bit of the mode byte is clear.
    return (reply[3] & 0x80) == 0;
}

long frameCount(uint32_t bcd, bool ntsc) {
    if (!validTimeCode(bcd, ntsc)) return -1;
    const bool drop = ntsc && isDropFrame(bcd);
    const uint32_t digits = drop ? timeCodeDigits(bcd) : bcd;
    const long rate = ntsc ? 30 : 25;
    const long h = digit(digits, 7) * 10 + digit(digits, 6);
    const long m = digit(digits, 5) * 10 + digit(digits, 4);
    const long s = digit(digits, 3) * 10 + digit(digits, 2);
    const long f = digit(digits, 1) * 10 + digit(digits, 0);
    // Counts every label as a frame; at 25 frames, 00:00:01:05 gives 30.
    const long labels = (((h * 60) + m) * 60 + s) * rate + f;
    if (!drop) return labels;
    // Two labels skipped in every minute but each tenth, up to this one.
    const long minutes = h * 60 + m;
    // Example: 00:10:00;00 gives 18000 labels, minutes 10, minus 2 * (10 - 1) = 18, so 17982;
    // 00:01:00;02 gives 1802 - 2 = 1800.
    return labels - 2 * (minutes - minutes / 10);
}

uint32_t timeCodeOf(long count, bool ntsc, bool dropFrame) {
    const long rate = ntsc ? 30 : 25;
    const bool drop = ntsc && dropFrame;
    long label = count;
    if (drop) {
        // Ten minutes hold 17982 frames: 1800 in the first minute, 1798 in each other, whose
        // labels start at 02.
        constexpr long kTenMinutes = 17982, kMinute = 1798;
        const long tens = count / kTenMinutes, within = count % kTenMinutes;
        // Inverse of frameCount: count 1800 has within 1800, adding 2 * (1798 / 1798) = 2 for
        // label 1802, which packs as 00:01:00;02.
        label += 18 * tens + (within < 2 ? 0 : 2 * ((within - 2) / kMinute));
    }
    const long perHour = rate * 3600;
    const uint32_t code = bcd2(label / perHour % 10) << 24 | bcd2(label / (rate * 60) % 60) << 16 |
                          bcd2(label / rate % 60) << 8 | bcd2(label % rate);
    return drop ? code | kDropFrameFlag : code;
}

// Not an exact inverse of modeCommand: several parameters share one code (0x38 and 0x75 both give
// 4296), and 0 means the pair has no code.
long modeCode(long state, long parameter) {
    struct Row {
        long state, parameter, code;
    };
    static constexpr Row kRows[] = {
        {kRequestRecord, 0x75, 4302}, {kRequestRecord, 0x7D, 4904}, {kRequestPlay, 0x30, 4304},
        {kRequestPlay, 0x31, 5030},   {kRequestPlay, 0x38, 4296},   {kRequestPlay, 0x75, 4296},
        {kRequestPlay, 0x3F, 5029},   {kRequestPlay, 0x40, 4905},   {kRequestPlay, 0x41, 5032},
        {kRequestPlay, 0x48, 5035},   {kRequestPlay, 0x65, 5035},   {kRequestPlay, 0x4F, 5031},
        {kRequestPlay, 0x6D, 4298},   {kRequestPlay, 0x7D, 4298},   {kRequestWind, 0x45, 5034},
        {kRequestWind, 0x60, 4297},   {kRequestWind, 0x65, 4301},   {kRequestWind, 0x75, 4300},
    };
    for (const Row& row : kRows)
        if (row.state == state && row.parameter == parameter) return row.code;
    return 0;
}

} // namespace zravc
