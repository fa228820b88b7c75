/*
 * Runs a table of cases through four bit-rate rules, each taking the maximum and average texts and
 * returning an Outcome: the texts it settles on, a count of beeps, and a dontShowAgain that holds
 * a value only when the warning was shown. Only commitMaximum can show the warning; it is handed
 * the suppressed flag and a callback that plays the user's answer and records the outcome it was
 * asked about.
 */
#include "output/ZRBitrateRules.h"

#include <gtest/gtest.h>

namespace {

// One row: a rule applied to the two texts, with the warning's answer when it is asked.
struct BitrateCase {
    const char* what;
    // Picks the rule under test; the fields after it are read only by the rules noted beside them.
    enum { CommitMax, CommitAvg, PickMax, PickAvg } rule;
    const char* maximum;
    const char* average;
    int item;              // PickMax only
    bool suppressed;       // CommitMax only
    bool accept, dontShow; // the warning's answer
    const char* wantMax;
    const char* wantAvg;
    int wantBeeps; // those left after the warning, when there was one
    bool wantWarning;
    const char* wantAsked = nullptr; // the maximum the warning was asked about
    int wantBeepsBefore = 0;         // the limit's beeps, made before the warning
};

TEST(BitrateRules, TypedAndPickedTexts) {
    // Traced from the first two rows: a maximum of 12000000 is clamped to 10000000 with one beep,
    // then the warning is asked about 10000000; accepted, that stands with no beeps left, while
    // refused it drops to 8000000 and pulls the 9000000 average down to 8000000, with one beep.
    const BitrateCase cases[] = {
        // The warning is asked about the clamped value, after the limit's beep.
        {"too high, warning accepted", BitrateCase::CommitMax, "12000000", "6000000", 0, false,
         true, false, "10000000", "6000000", 0, true, "10000000", 1},
        {"too high, warning refused", BitrateCase::CommitMax, "12000000", "9000000", 0, false,
         false, false, "8000000", "8000000", 1, true, "10000000", 1},
        {"above 8000000, warning off", BitrateCase::CommitMax, "9000000", "9500000", 0, true, false,
         false, "9000000", "9000000", 1, false},
        {"above 8000000, check box set", BitrateCase::CommitMax, "9000000", "6000000", 0, false,
         true, true, "9000000", "6000000", 0, true, "9000000", 0},
        {"8000000 asks nothing", BitrateCase::CommitMax, "8000000", "6000000", 0, false, false,
         false, "8000000", "6000000", 0, false},
        {"too low", BitrateCase::CommitMax, "1000000", "6000000", 0, false, false, false, "3000000",
         "3000000", 2, false},
        {"unparsable", BitrateCase::CommitMax, "abc", "2250000", 0, false, false, false, "3000000",
         "2250000", 1, false},
        {"average too high", BitrateCase::CommitAvg, "7000000", "12000000", 0, false, false, false,
         "7000000", "7000000", 2, false},
        {"average too low", BitrateCase::CommitAvg, "7000000", "100", 0, false, false, false,
         "7000000", "3000000", 1, false},
        {"average unparsable", BitrateCase::CommitAvg, "7000000", "", 0, false, false, false,
         "7000000", "3000000", 1, false},
        {"average fine", BitrateCase::CommitAvg, "7000000", "5000000", 0, false, false, false,
         "7000000", "5000000", 0, false},
        {"picked pair without limits", BitrateCase::PickMax, "12000000", "100", 4, false, false,
         false, "3000000", "2250000", 0, false},
        {"picked first pair", BitrateCase::PickMax, "3000000", "100", 0, false, false, false,
         "8000000", "6000000", 0, false},
        {"picked out of range", BitrateCase::PickMax, "7000000", "100", 5, false, false, false,
         "7000000", "100", 0, false},
        {"picked average above", BitrateCase::PickAvg, "3000000", "6000000", 0, false, false, false,
         "3000000", "3000000", 1, false},
        {"picked average below", BitrateCase::PickAvg, "8000000", "6000000", 0, false, false, false,
         "8000000", "6000000", 0, false},
    };
    for (const BitrateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString max = QString::fromLatin1(c.maximum);
        const QString avg = QString::fromLatin1(c.average);
        // Counts calls of the callback, so a row can check the warning came exactly once or never.
        int warnings = 0;
        bitrate::Outcome asked;
        bitrate::Outcome out;
        switch (c.rule) {
        case BitrateCase::CommitMax:
            out = bitrate::commitMaximum(max, avg, c.suppressed,
                                         [&](const bitrate::Outcome& clamped) {
                                             ++warnings;
                                             // Keeps what the warning saw, compared below against
                                             // wantAsked and wantBeepsBefore.
                                             asked = clamped;
                                             return bitrate::WarningAnswer{c.accept, c.dontShow};
                                         });
            break;
        case BitrateCase::CommitAvg:
            out = bitrate::commitAverage(max, avg);
            break;
        case BitrateCase::PickMax:
            out = bitrate::pickMaximum(c.item, max, avg);
            break;
        case BitrateCase::PickAvg:
            out = bitrate::pickAverage(max, avg);
            break;
        }
        EXPECT_EQ(out.maximum, QLatin1String(c.wantMax));
        EXPECT_EQ(out.average, QLatin1String(c.wantAvg));
        EXPECT_EQ(out.beeps, c.wantBeeps);
        EXPECT_EQ(warnings, c.wantWarning ? 1 : 0);
        // The answer's check-box state is reported back only when the warning was shown; a
        // suppressed or unneeded warning leaves it empty.
        EXPECT_EQ(out.dontShowAgain.has_value(), c.wantWarning);
        if (out.dontShowAgain) {
            EXPECT_EQ(*out.dontShowAgain, c.dontShow);
            // The warning sees the value after the limit's clamp and the beeps made so far, not
            // the text as typed.
            EXPECT_EQ(asked.maximum, QLatin1String(c.wantAsked));
            EXPECT_EQ(asked.beeps, c.wantBeepsBefore);
        }
    }
}

} // namespace
