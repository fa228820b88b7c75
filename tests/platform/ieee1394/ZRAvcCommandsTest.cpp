/*
 * Checks the zravc functions that turn a state code and parameter into the bytes of a command
 * frame, and that read replies back into time codes, transport states and the TV standard.
 * Requests are checked against tables of exact bytes. Time codes are packed BCD hours, minutes,
 * seconds and frames, with bit 6 of the frames byte as the drop-frame flag on 30-frame (NTSC)
 * tapes. frameCount, timeCodeOf, timeCodeDigits and validTimeCode are checked for agreeing with
 * each other across whole ranges of frames. Replies are refused (-1, false or nullopt) when the
 * status, subunit, opcode, length or digits are off.
 */
#include "platform/ieee1394/ZRAvcCommands.h"

#include <gtest/gtest.h>

using zravc::Frame;
using zravc::Request;

namespace {

// One request case: the state and parameter passed in, with the kind and frame bytes expected
// back.
struct RequestRow {
    long state, parameter;
    Request::Kind kind;
    Frame frame;
};

// Short names keep the table's rows on one line.
constexpr auto kCmd = Request::Kind::Command;
constexpr auto kNone = Request::Kind::Ignored;
constexpr auto kFail = Request::Kind::Unsupported;

// A four-byte frame: the two leading bytes every command row shares, then the opcode and operand.
Frame ctl(uint8_t op, uint8_t operand) {
    return {0x00, 0x20, op, operand};
}

} // namespace

TEST(AvcRequests, EveryRowSendsItsExactBytes) {
    // A Locate row sends a frame count at 25 frames a second. 0x01020304 is 01:02:03:04, so 1 *
    // 90000 + 2 * 1500 + 3 * 25 + 4 = 93079 = 0x016B97, sent as 0x97 0x6B 0x01. 0x5A has a digit
    // above 9 and is refused, and frame 25 is past the last frame of a second.
    const RequestRow rows[] = {
        // Mode codes: the command their reported state implies.
        {4296, 0, kCmd, ctl(0xC3, 0x75)},
        {4297, 7, kCmd, ctl(0xC4, 0x60)},
        {4298, 0, kCmd, ctl(0xC3, 0x7D)},
        {4300, 0, kCmd, ctl(0xC4, 0x75)},
        {4301, 0, kCmd, ctl(0xC4, 0x65)},
        {4302, 0, kCmd, ctl(0xC2, 0x75)}, // RECORD only
        {4304, 0, kCmd, ctl(0xC3, 0x30)},
        {4904, 0, kCmd, ctl(0xC2, 0x7D)},
        {4905, 0, kCmd, ctl(0xC3, 0x40)},
        {5029, 0, kCmd, ctl(0xC3, 0x3F)},
        {5030, 0, kCmd, ctl(0xC3, 0x31)},
        {5031, 0, kCmd, ctl(0xC3, 0x4F)},
        {5032, 0, kCmd, ctl(0xC3, 0x41)},
        {5035, 0, kCmd, ctl(0xC3, 0x65)},
        // Accepted mode codes without a tape command fail and send nothing.
        {4299, 0, kFail, {}},
        {4308, 0, kFail, {}},
        {4376, 0, kFail, {}},
        {4377, 0, kFail, {}},
        {4908, 0, kFail, {}},
        {5033, 0, kFail, {}},
        {5034, 0, kFail, {}},
        // Outside the table.
        {4295, 0, kNone, {}},
        {4309, 0, kNone, {}},
        {4903, 0, kNone, {}},
        {5036, 0, kNone, {}},
        {0x3003, 0, kNone, {}},
        // 0x3002 ignores its parameter.
        {0x3002, 12345, kCmd, ctl(0xC3, 0x65)},
        // 0x3040 forwards 0, 1, 0x25, 0x35 only.
        {0x3040, 0, kCmd, ctl(0x40, 0x00)},
        {0x3040, 1, kCmd, ctl(0x40, 0x01)},
        {0x3040, 0x25, kCmd, ctl(0x40, 0x25)},
        {0x3040, 0x35, kCmd, ctl(0x40, 0x35)},
        {0x3040, 2, kNone, {}},
        {0x30C1, 0x60, kCmd, ctl(0xC1, 0x60)},
        {0x30C1, 0x61, kNone, {}},
        {0x30C1, 0, kNone, {}},
        {0x30C2, 0x30, kCmd, ctl(0xC2, 0x30)},
        {0x30C2, 0x40, kCmd, ctl(0xC2, 0x40)},
        {0x30C2, 0x75, kCmd, ctl(0xC2, 0x75)},
        {0x30C2, 0x7D, kCmd, ctl(0xC2, 0x7D)},
        {0x30C2, 0x31, kNone, {}},
        {0x30C3, 0x30, kCmd, ctl(0xC3, 0x30)},
        {0x30C3, 0x4F, kCmd, ctl(0xC3, 0x4F)},
        {0x30C3, 0x65, kCmd, ctl(0xC3, 0x65)},
        {0x30C3, 0x6D, kCmd, ctl(0xC3, 0x6D)},
        {0x30C3, 0x75, kCmd, ctl(0xC3, 0x75)},
        {0x30C3, 0x7D, kCmd, ctl(0xC3, 0x7D)},
        {0x30C3, 0x2F, kNone, {}},
        {0x30C3, 0x50, kNone, {}},
        {0x30C4, 0x45, kCmd, ctl(0xC4, 0x45)},
        {0x30C4, 0x60, kCmd, ctl(0xC4, 0x60)},
        {0x30C4, 0x65, kCmd, ctl(0xC4, 0x65)},
        {0x30C4, 0x75, kCmd, ctl(0xC4, 0x75)},
        {0x30C4, 0x70, kNone, {}},
        // Locate: a frame count, three bytes lowest first, then 0xFF.
        {0x3004, 0x00000000, kCmd, {0x00, 0x20, 0x52, 0x20, 0, 0, 0, 0xFF}},
        {0x3004, 0x01020304, kCmd, {0x00, 0x20, 0x52, 0x20, 0x97, 0x6B, 0x01, 0xFF}},
        {0x3004, 0x00005A00, kNone, {}}, // not BCD
        {0x3004, 0x00000025, kNone, {}}, // frame 25 at 25 frames a second
    };
    for (const RequestRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.state << " " << row.parameter);
        // The third argument false makes Locate count 25 frames a second.
        const Request r = zravc::request(row.state, row.parameter, false);
        EXPECT_EQ(r.kind, row.kind);
        EXPECT_EQ(r.frame, row.frame);
    }
}

TEST(AvcRequests, SpeedsGoThroughTheModes) {
    // -8 plays backwards with PLAY 0x48; outside -15..15 nothing.
    const auto frameOfSpeed = [](long speed) { return zravc::request(0x3001, speed, false); };
    for (long speed = -20; speed <= 20; ++speed) {
        SCOPED_TRACE(speed);
        const Request r = frameOfSpeed(speed);
        uint8_t operand = 0;
        if (speed == 0)
            operand = 0x7D;
        else if (speed == 1)
            operand = 0x30;
        else if (speed >= 2 && speed <= 7)
            operand = 0x31;
        else if (speed == 8)
            operand = 0x75;
        else if (speed >= 9 && speed <= 15)
            operand = 0x3F;
        else if (speed == -1)
            operand = 0x40;
        else if (speed >= -7 && speed <= -2)
            operand = 0x41;
        else if (speed == -8)
            operand = 0x48;
        else if (speed >= -15 && speed <= -9)
            operand = 0x4F;
        // An operand of 0 marks a speed outside -15..15, which must give Ignored and no bytes.
        if (operand == 0) {
            EXPECT_EQ(r.kind, kNone);
            EXPECT_TRUE(r.frame.empty());
        } else {
            EXPECT_EQ(r.kind, kCmd);
            EXPECT_EQ(r.frame, ctl(0xC3, operand));
        }
    }
}

TEST(AvcRequests, LocateCountsThirtyFramesOnNtsc) {
    // 00:00:01:29 exists only at 30 frames a second: frame 59.
    EXPECT_EQ(zravc::frameCount(0x00000129, true), 59);
    EXPECT_EQ(zravc::frameCount(0x00000129, false), -1);
    // One hour is 3600 * 30 = 108000 frames on NTSC and 3600 * 25 = 90000 on PAL.
    EXPECT_EQ(zravc::frameCount(0x01000000, true), 108000);
    EXPECT_EQ(zravc::frameCount(0x01000000, false), 90000);
    // Frame 59 goes out as its three bytes lowest first: 59, 0, 0.
    EXPECT_EQ(zravc::request(0x3004, 0x00000129, true).frame,
              (Frame{0x00, 0x20, 0x52, 0x20, 59, 0, 0, 0xFF}));
    // 00:01:00;02 in drop-frame time code is frame 1800 (0x708), two labels on from non-drop.
    EXPECT_EQ(zravc::request(0x3004, 0x00010042, true).frame,
              (Frame{0x00, 0x20, 0x52, 0x20, 0x08, 0x07, 0, 0xFF}));
}

// Drop-frame time code (525-line tapes, the flag in bit 6 of the frames byte) skips the labels
// 00 and 01 at the start of every minute but each tenth: frames around the minute, ten-minute
// and hour boundaries count both ways, and a skipped label names no frame.
TEST(AvcRequests, DropFrameTimeCodeCountsTheFramesOnTape) {
    // Each code has the 0x40 flag set. Ten minutes is 10 * 1800 - 9 * 2 = 17982, because the tenth
    // minute skips no labels, and one hour is 6 * 17982 = 107892.
    const struct {
        long frame;
        uint32_t code;
    } rows[] = {
        {0, 0x00000040},      {29, 0x00000069},     {1799, 0x00005969},   {1800, 0x00010042},
        {1801, 0x00010043},   {3597, 0x00015969},   {3598, 0x00020042},   {17981, 0x00095969},
        {17982, 0x00100040},  {17983, 0x00100041},  {19781, 0x00105969},  {19782, 0x00110042},
        {107891, 0x00595969}, {107892, 0x01000040}, {109692, 0x01010042},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        // The third argument asks for drop-frame labels.
        EXPECT_EQ(zravc::timeCodeOf(row.frame, true, true), row.code);
        EXPECT_EQ(zravc::frameCount(row.code, true), row.frame);
        // timeCodeDigits clears only the drop-frame flag and keeps every digit.
        EXPECT_EQ(zravc::timeCodeDigits(row.code), row.code & ~0x40u);
    }
    // Every frame of the first hour and a half goes there and back, the labels rising.
    uint32_t before = 0;
    // 162000 frames is about an hour and a half in drop-frame. BCD digits compare in the same
    // order as the times they spell, so a strict rise means no label repeats or goes back.
    for (long n = 0; n < 162000; ++n) {
        const uint32_t code = zravc::timeCodeOf(n, true, true);
        ASSERT_EQ(zravc::frameCount(code, true), n);
        ASSERT_TRUE(n == 0 || zravc::timeCodeDigits(code) > before) << n;
        before = zravc::timeCodeDigits(code);
    }
    // Labels the counting skips, and the flag where no frames are dropped (25 frames a second,
    // where it is no part of a valid code), name no frame; without the flag a label is non-drop.
    for (const uint32_t skipped : {0x00010040u, 0x00010041u, 0x00590041u, 0x01010040u}) {
        EXPECT_FALSE(zravc::validTimeCode(skipped, true)) << std::hex << skipped;
        EXPECT_EQ(zravc::frameCount(skipped, true), -1) << std::hex << skipped;
    }
    // The ten-minute label keeps 00, so it names a frame.
    EXPECT_EQ(zravc::frameCount(0x00100040, true), 17982);
    // Without the flag the label counts non-drop: 60 * 30 = 1800.
    EXPECT_EQ(zravc::frameCount(0x00010000, true), 1800);
    // The flag on a 25-frame code makes it invalid.
    EXPECT_EQ(zravc::frameCount(0x00000040, false), -1);
    // Asking for drop-frame at 25 frames gives a plain label: 1800 / 25 = 72 s = 00:01:12:00, with
    // no flag.
    EXPECT_EQ(zravc::timeCodeOf(1800, false, true), 0x00011200u);
}

namespace {

// One reply case: its label, the reply bytes, the frame rate, and the code expected from timeCode.
struct ReplyRow {
    const char* what;
    Frame reply;
    bool ntsc;
    long expected; // -1: refused
};

} // namespace

TEST(AvcReplies, TimeCodesAreCheckedBeforeTheyAreRead) {
    // The status byte comes first: 0x0C is accepted, and the rows label 0x08 as not implemented
    // and 0x0A as rejected. The code is bytes 4 to 7, highest first, so 01 02 03 24 reads as
    // 0x01020324. Each refused row breaks exactly one check.
    const ReplyRow rows[] = {
        {"valid PAL", {0x0C, 0x20, 0x51, 0x71, 0x01, 0x02, 0x03, 0x24}, false, 0x01020324},
        {"frame 25 on PAL", {0x0C, 0x20, 0x51, 0x71, 0x01, 0x02, 0x03, 0x25}, false, -1},
        {"frame 29 on NTSC", {0x0C, 0x20, 0x51, 0x71, 0x01, 0x02, 0x03, 0x29}, true, 0x01020329},
        {"frame 30 on NTSC", {0x0C, 0x20, 0x51, 0x71, 0x01, 0x02, 0x03, 0x30}, true, -1},
        {"nibble above 9", {0x0C, 0x20, 0x51, 0x71, 0x00, 0x5A, 0x00, 0x00}, false, -1},
        {"hour nibble above 9", {0x0C, 0x20, 0x51, 0x71, 0xA0, 0x00, 0x00, 0x00}, false, -1},
        {"60 minutes", {0x0C, 0x20, 0x51, 0x71, 0x00, 0x60, 0x00, 0x00}, false, -1},
        {"60 seconds", {0x0C, 0x20, 0x51, 0x71, 0x00, 0x00, 0x60, 0x00}, false, -1},
        {"lowest byte 0x99", {0x0C, 0x20, 0x51, 0x71, 0x00, 0x00, 0x00, 0x99}, false, -1},
        {"not implemented", {0x08, 0x20, 0x51, 0x71, 0xFF, 0xFF, 0xFF, 0xFF}, false, -1},
        {"rejected", {0x0A, 0x20, 0x51, 0x71, 0x00, 0x00, 0x00, 0x00}, false, -1},
        {"short", {0x0C, 0x20, 0x51, 0x71, 0x00, 0x00}, false, -1},
        {"empty", {}, false, -1},
        {"another subunit", {0x0C, 0x28, 0x51, 0x71, 0x00, 0x00, 0x00, 0x00}, false, -1},
        {"another opcode", {0x0C, 0x20, 0x52, 0x71, 0x00, 0x00, 0x00, 0x00}, false, -1},
        {"drop frame", {0x0C, 0x20, 0x51, 0x71, 0x00, 0x01, 0x00, 0x42}, true, 0x00010042},
        {"drop frame 29", {0x0C, 0x20, 0x51, 0x71, 0x00, 0x10, 0x59, 0x69}, true, 0x00105969},
        {"dropped label", {0x0C, 0x20, 0x51, 0x71, 0x00, 0x01, 0x00, 0x41}, true, -1},
        {"drop flag on PAL", {0x0C, 0x20, 0x51, 0x71, 0x00, 0x01, 0x00, 0x42}, false, -1},
    };
    for (const ReplyRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(zravc::timeCode(row.reply, row.ntsc), row.expected);
    }
}

TEST(AvcReplies, TrackNumberFallbackForPalAndNtsc) {
    // Frame 90000 + 1500 + 25 + 3 = 01:01:01:03 on PAL: track 24 per frame.
    const long pal = (90000 + 1500 + 25 + 3) * 24 + 5;
    const Frame palReply{
        0x0C, 0x20, 0x52, 0x71, uint8_t(pal), uint8_t(pal >> 8), uint8_t(pal >> 16), 0xFF};
    EXPECT_EQ(zravc::timeCodeFromTrack(palReply, false), 0x01010103);
    // 01:01:01:29 on NTSC: 108000 + 1800 + 30 + 29 frames, 20 tracks each.
    const long ntsc = (108000 + 1800 + 30 + 29) * 20 + 7;
    const Frame ntscReply{
        0x0C, 0x20, 0x52, 0x71, uint8_t(ntsc), uint8_t(ntsc >> 8), uint8_t(ntsc >> 16), 0xFF};
    EXPECT_EQ(zravc::timeCodeFromTrack(ntscReply, true), 0x01010129);
    // The byte above the three-byte track number is not read.
    Frame high = palReply;
    // Byte 7 is past the three-byte track number, so changing it must not change the result.
    high[7] = 0x12;
    EXPECT_EQ(zravc::timeCodeFromTrack(high, false), 0x01010103);
    // Refused in order: a 0x08 status, a five-byte reply, and the opcode 0x51 in place of 0x52.
    EXPECT_EQ(zravc::timeCodeFromTrack(Frame{0x08, 0x20, 0x52, 0x71, 0, 0, 0, 0}, false), -1);
    EXPECT_EQ(zravc::timeCodeFromTrack(Frame{0x0C, 0x20, 0x52, 0x71, 0}, false), -1);
    EXPECT_EQ(zravc::timeCodeFromTrack(Frame{0x0C, 0x20, 0x51, 0x71, 0, 0, 0, 0}, false), -1);
}

TEST(AvcReplies, TransportStates) {
    struct Row {
        const char* what;
        Frame reply;
        bool ok;
        long state, parameter;
    };
    // An opcode of C1 to C4 gives state 0x3000 plus the opcode, with the operand as the parameter;
    // the D0 echo gives 0x3000 with opcode and operand packed as 0xD07F.
    const Row rows[] = {
        {"play", {0x0C, 0x20, 0xC3, 0x75}, true, 0x30C3, 0x75},
        {"wind stop", {0x0C, 0x20, 0xC4, 0x60}, true, 0x30C4, 0x60},
        {"load medium", {0x0C, 0x20, 0xC1, 0x60}, true, 0x30C1, 0x60},
        {"echo", {0x0C, 0x20, 0xD0, 0x7F}, true, 0x3000, 0xD07F},
        {"other opcode", {0x0C, 0x20, 0x51, 0x71}, false, 0, 0},
        {"other subunit", {0x0C, 0x28, 0xC3, 0x75}, false, 0, 0},
        {"rejected", {0x0A, 0x20, 0xC3, 0x75}, false, 0, 0},
        {"short", {0x0C, 0x20, 0xC3}, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The -7 sentinel shows that a reply which fails to parse leaves the outputs untouched.
        long state = -7, parameter = -7;
        EXPECT_EQ(zravc::transportState(row.reply, &state, &parameter), row.ok);
        if (row.ok) {
            EXPECT_EQ(state, row.state);
            EXPECT_EQ(parameter, row.parameter);
        } else {
            EXPECT_EQ(state, -7);
        }
    }
}

TEST(AvcReplies, TimeCodeOfFrameRoundTrips) {
    // The two-argument timeCodeOf makes plain labels, which must be valid and count back to the
    // same frame at either rate.
    for (const bool ntsc : {false, true})
        for (const long n : {0L, 24L, 25L, 29L, 59L, 1799L, 107999L, 899999L}) {
            const uint32_t bcd = zravc::timeCodeOf(n, ntsc);
            ASSERT_TRUE(zravc::validTimeCode(bcd, ntsc)) << n;
            EXPECT_EQ(zravc::frameCount(bcd, ntsc), n);
        }
}

// The signal mode's bit 7 tells 625/50 from 525/60; a refusal, another command's reply, a short
// one or a mode of 0xFF (none given) tells nothing.
TEST(AvcReplies, SignalModeGivesTheTVStandard) {
    const Frame request = zravc::signalModeRequest();
    EXPECT_EQ(request, (Frame{0x01, 0x20, 0x78, 0xFF}));
    struct Row {
        Frame reply;
        std::optional<bool> ntsc;
    };
    // Bit 7 of the fourth byte: clear gives NTSC and set gives PAL, whatever the low bits.
    const Row rows[] = {
        {{0x0C, 0x20, 0x78, 0x00}, true},         {{0x0C, 0x20, 0x78, 0x04}, true},
        {{0x0C, 0x20, 0x78, 0x80}, false},        {{0x0C, 0x20, 0x78, 0x84}, false},
        {{0x0C, 0x20, 0x78, 0xFF}, std::nullopt}, {{0x0A, 0x20, 0x78, 0x00}, std::nullopt},
        {{0x08, 0x20, 0x78, 0xFF}, std::nullopt}, {{0x0C, 0x20, 0x51, 0x00}, std::nullopt},
        {{0x0C, 0x00, 0x78, 0x00}, std::nullopt}, {{0x0C, 0x20, 0x78}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.reply));
        EXPECT_EQ(zravc::signalModeNtsc(row.reply), row.ntsc);
    }
}
