/*
 * Tests the capture display logic as plain functions without any window. They cover default data
 * rates per device class and format, and how `compute` turns an `Input` into rate, seconds left,
 * time to go, stop reason and flags, and free-space text. They also cover stop messages,
 * errno-to-reason mapping and the rule for changing the record time during a capture. Each table
 * row is one traced scenario, and `SCOPED_TRACE` or a streamed value names the failing row.
 */
#include "capture/ZRImportViewDisplay.h"

#include <cerrno>

#include <gtest/gtest.h>

using capturedisplay::compute;
using capturedisplay::Input;

// Class 2 gives 28800000 whatever the bitrate, and classes 0 and 1 give 0. Class 4 depends on
// format: format 3 gives 7536000 with bitrate 8000000 or 0, and format 0 with 4000000 gives
// 4536000, the bitrate plus 536000.
TEST(RecordDisplay, DefaultRatesByClassAndFormat) {
    struct Case {
        int cls, format;
        int64_t bitrate, rate;
    } cases[] = {{2, 0, 8000000, 28800000}, {4, 2, 8000000, 3911000}, {4, 1, 8000000, 2686000},
                 {4, 3, 8000000, 7536000},  {4, 3, 0, 7536000},       {4, 0, 4000000, 4536000},
                 {16, 0, 0, 41062400},      {1, 0, 8000000, 0},       {0, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(capturedisplay::defaultRate(c.cls, c.format, c.bitrate), c.rate) << c.cls;
}

TEST(RecordDisplay, StopsTextsAndEstimates) {
    const int64_t GB = 1000000000;
    struct Case {
        const char* name;
        // Fields are positional: recording, elapsed seconds, free bytes (empty when unknown),
        // class, format, bitrate, timer on, timer seconds, frames captured, captured bytes.
        Input in;
        // With the disk as reason 2, toGo is secondsLeft minus 2 (990 gives 988, 0 gives -2). With
        // the timer as reason 1, it is timer minus elapsed (1800 - 100 = 1700).
        int64_t rate, secondsLeft, toGo;
        int reason;
        bool stop, low, showToGo;
        const char* freeText;
    } cases[] = {
        {"idle DV at the default rate",
         {false, 0, 3600000000 + 2000000, 2, 0, 8000000, false, 1800, {}, {}},
         28800000,
         990,
         988,
         2,
         false,
         false,
         true,
         "16 min 30 sec free on disk"},
        {"timer running, plenty of space",
         {true, 100, 10 * GB - 360000000, 2, 0, 8000000, true, 1800, {}, 360000000},
         28800000,
         2667,
         1700,
         1,
         false,
         false,
         true,
         nullptr},
        {"timer of 0:00:00 stops two seconds in",
         {true, 2, 10 * GB, 2, 0, 8000000, true, 0, {}, {}},
         28800000,
         2767,
         -2,
         1,
         true,
         false,
         true,
         nullptr},
        {"timer not yet due",
         {true, 1, 10 * GB, 2, 0, 8000000, true, 0, {}, {}},
         28800000,
         2767,
         -1,
         1,
         false,
         false,
         true,
         nullptr},
        {"2,000,000 bytes free leave the stop to the writer",
         {true, 5, 2000000, 2, 0, 8000000, false, 1800, {}, {}},
         0,
         0,
         -2,
         2,
         false,
         false,
         true,
         nullptr},
        {"timer beyond the disk is low",
         {true, 10, 1 * GB, 16, 0, 8000000, true, 3600, {}, 1 * GB},
         800000000,
         0,
         -2,
         2,
         false,
         true,
         true,
         nullptr},
        {"no rate shows the free bytes",
         {false, 0, 1536000, 1, 0, 8000000, false, 1800, {}, {}},
         0,
         capturedisplay::kUnlimitedSeconds,
         capturedisplay::kUnlimitedSeconds - 2,
         2,
         false,
         false,
         false,
         "1.465 MB free on disk"},
        {"unknown free space never stops",
         {true, 50, {}, 2, 0, 8000000, false, 1800, {}, {}},
         0,
         capturedisplay::kUnlimitedSeconds,
         capturedisplay::kUnlimitedSeconds - 2,
         2,
         false,
         false,
         false,
         "Free disk space unknown"},
        {"unknown free space keeps the timer",
         {true, 50, {}, 2, 0, 8000000, true, 40, {}, {}},
         0,
         capturedisplay::kUnlimitedSeconds,
         -10,
         1,
         true,
         false,
         false,
         nullptr},
    };
    // The seconds-left figures follow (free - 2000000) / (rate / 8) - 10, clamped at 0. For the
    // first row that is (3602000000 - 2000000) / 3600000 - 10 = 990. For the "timer beyond the
    // disk" row it is 9 - 10, which shows as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const capturedisplay::Result r = compute(c.in);
        // A row rate of 0 means the rate is left unchecked, as in the 2,000,000-byte row where no
        // figure is asserted.
        if (c.rate) {
            EXPECT_EQ(r.rate, c.rate);
        }
        EXPECT_EQ(r.secondsLeft, c.secondsLeft);
        EXPECT_EQ(r.toGo, c.toGo);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_EQ(r.stop, c.stop);
        EXPECT_EQ(r.low, c.low);
        EXPECT_EQ(r.showToGo, c.showToGo);
        if (c.freeText) {
            EXPECT_EQ(r.freeText, QString::fromUtf8(c.freeText));
        }
        // A low result must flag itself in the text, whatever the rest of the text is.
        if (c.low) {
            EXPECT_TRUE(r.freeText.endsWith(" free on disk - LOW!"));
        }
    }
    // Idle with the timer on, the 1800-second timer is shown as hours, minutes and seconds to go.
    EXPECT_EQ(compute({false, 0, 10 * GB, 2, 0, 8000000, true, 1800, {}, {}}).toGoText,
              "00:30:00 to go");
}

// The rate is the capture's own: the bytes its files hold per second, once frames came (or
// when the path counts none). Free space other programs take or give is no part of it.
TEST(RecordDisplay, TheRateIsTheCapturesOwn) {
    const int64_t free = 78200000000;
    const int64_t GB = 1000000000;
    // Eight seconds in with 1700000 bytes written: the rate is bytes * 8 / elapsed, so 1700000 * 8
    // / 8 = 1700000 bits per second.
    Input in{true, 8, free, 2, 0, 8000000, false, 1800, {}, 1700000};
    const struct {
        std::optional<int64_t> frames;
        std::optional<int64_t> bytes;
        int64_t freeNow;
        int64_t rate;
    } cases[] = {
        {0, 1700000, free, 28800000},
        {5, 1700000, free, 1700000},
        {std::nullopt, 1700000, free, 1700000},
        // Others wrote 60 GB meanwhile, or freed them: the capture's rate stands.
        {200, 28800000, free - 60 * GB, 28800000},
        {200, 28800000, free + 60 * GB, 28800000},
        // No file of the capture's found: the device's rate.
        {200, std::nullopt, free - 60 * GB, 28800000},
    };
    for (const auto& c : cases) {
        in.framesCaptured = c.frames;
        in.capturedBytes = c.bytes;
        in.freeNow = c.freeNow;
        const capturedisplay::Result r = compute(in);
        EXPECT_EQ(r.rate, c.rate);
        // With 0 frames the device default of 28800000 holds. That gives (78200000000 - 2000000) /
        // 3600000 - 10 = 21711 s, which is 6 h 01 min.
        EXPECT_EQ(r.secondsLeft, (c.freeNow - 2000000) / (c.rate / 8) - 10);
        if (c.frames == 0) {
            EXPECT_EQ(r.freeText, "6 h 01 min free on disk");
        }
    }
}

// Reason 4, the system file size limit, has its own message apart from reason 3, the 4 GB watch.
// An unknown reason such as 5 gives an empty message.
TEST(RecordDisplay, MessagesAndTheThirtySecondRule) {
    EXPECT_EQ(capturedisplay::stopMessage(1),
              "The capture has been stopped because the timer had expired");
    EXPECT_EQ(capturedisplay::stopMessage(2),
              "The capture has been stopped because the disk space was exhausted");
    EXPECT_EQ(capturedisplay::stopMessage(3),
              "The capture has been stopped because the file is close to 4GB in size");
    // The system's file size limit is not the 4 GB watch.
    EXPECT_EQ(capturedisplay::stopMessage(4),
              "The capture has been stopped because the system's file size limit was reached");
    EXPECT_TRUE(capturedisplay::stopMessage(5).isEmpty());
    // Only ENOSPC and EDQUOT count as a full disk and only EFBIG as the size limit. Other errors
    // such as EIO give 0, which is no stop reason.
    EXPECT_EQ(capturedisplay::stopReasonOf(ENOSPC), capturedisplay::DiskFull);
    EXPECT_EQ(capturedisplay::stopReasonOf(EDQUOT), capturedisplay::DiskFull);
    EXPECT_EQ(capturedisplay::stopReasonOf(EFBIG), capturedisplay::SizeLimit);
    EXPECT_EQ(capturedisplay::stopReasonOf(EIO), 0);

    // With 0:30:50 in force and 100 s elapsed, a new time must end at least 30 s ahead: 0:02:10 is
    // 130 s, 30 s ahead, and passes, while 0:02:09 fails. Rows where the seconds field rises above
    // 50 or the hours rise pass even though they end earlier.
    struct Case {
        bool recording;
        int64_t elapsed;
        int h, m, s;
        bool accepted;
    } cases[] = {
        {false, 0, 0, 0, 0, true},                                 // idle: anything
        {true, 100, 0, 2, 10, true},                               // ends 30 s from now
        {true, 100, 0, 2, 9, false},                               // ends in 29 s
        {true, 100, 0, 1, 49, false}, {true, 100, 0, 0, 59, true}, // seconds grew over 50
        {true, 4000, 1, 0, 0, true},                               // hours grew
    };
    // In force: 0:30:50.
    for (const Case& c : cases)
        EXPECT_EQ(
            capturedisplay::acceptsRecordTime(c.recording, c.elapsed, c.h, c.m, c.s, 0, 30, 50),
            c.accepted)
            << c.elapsed << " " << c.h << ":" << c.m << ":" << c.s;
}
