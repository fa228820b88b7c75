#include "engine/base/ZRPos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string text(ZRPos p) {
    return p.toText();
}

struct SetCase {
    int h, m, s, f;
    double rate;
    const char* expected;
};

} // namespace

TEST(ZRPos, SetNormalisesUpwardsOnly) {
    const SetCase cases[] = {
        {0, 0, 0, 75, 30.0, "00:00:02.15"},   {0, 0, 125, 0, 30.0, "00:02:05.00"},
        {0, 61, 0, 0, 30.0, "01:01:00.00"},   {1, 2, 3, 4, 30.0, "01:02:03.04"},
        {100, 0, 0, 0, 30.0, "100:00:00.00"}, {0, 0, 0, 30, 29.97, "00:00:01.00"},
        {0, 0, -5, 40, 25.0, "00:00:-04.15"}, {0, 0, 0, 90, 0.0, "00:00:00.90"},
    };
    for (const SetCase& c : cases) {
        ZRPos p;
        p.set(c.h, c.m, c.s, c.f, c.rate);
        EXPECT_EQ(text(p), c.expected) << c.h << ":" << c.m << ":" << c.s << "." << c.f;
    }
}

TEST(ZRPos, MillisecondsAndRateChange) {
    ZRPos p(0, 0, 0, 0, 30.0);
    p.setMilliseconds(1500);
    EXPECT_EQ(text(p), "00:00:01.15");
    p.setFramerate(25.0);
    p.setMilliseconds(1500);
    EXPECT_EQ(text(p), "00:00:01.13");

    ZRPos q(0, 0, 1, 15, 30.0);
    q.changeFramerate(25.0);
    EXPECT_EQ(text(q), "00:00:01.13");
    EXPECT_DOUBLE_EQ(q.framerate(), 25.0);
    EXPECT_DOUBLE_EQ(q.toMilliseconds(), 1520.0);

    ZRPos zeroRate(0, 0, 0, 7, 0.0);
    zeroRate.changeFramerate(25.0);
    EXPECT_EQ(text(zeroRate), "00:00:00.07");
}

TEST(ZRPos, StepsAcrossBoundaries) {
    ZRPos p(0, 0, 59, 29, 30.0);
    p.increment();
    EXPECT_EQ(text(p), "00:01:00.00");
    p.decrement();
    EXPECT_EQ(text(p), "00:00:59.29");
    ZRPos h(1, 0, 0, 0, 30.0);
    h.decrement();
    EXPECT_EQ(text(h), "00:59:59.29");
}

TEST(ZRPos, ArithmeticBelowZeroSaturates) {
    ZRPos zero(0, 0, 0, 0, 30.0);
    zero.decrement();
    EXPECT_EQ(text(zero), "00:00:00.00");

    ZRPos a(0, 0, 0, 0, 30.0);
    const ZRPos second(0, 0, 1, 0, 30.0);
    a.subtract(&second);
    EXPECT_EQ(text(a), "00:00:00.00");

    ZRPos b(0, 1, 0, 10, 30.0);
    const ZRPos c(0, 0, 0, 20, 30.0);
    b -= &c;
    EXPECT_EQ(text(b), "00:00:59.20");
    b += &c;
    EXPECT_EQ(text(b), "00:01:00.10");
}

TEST(ZRPos, TextForms) {
    struct Case {
        const char* input;
        const char* expected;
    };
    // Fields are decimal: "08" is eight, not an octal mistake. Fields not read keep their value.
    const Case cases[] = {
        {"1:2:3.4", "01:02:03.04"}, {"00:00:08.00", "00:00:08.00"}, {"00:00:09.09", "00:00:09.09"},
        {"0:0:75", "00:01:15.07"},  {"junk", "00:00:02.07"},        {"0:0:0.45", "00:00:01.15"},
    };
    for (const Case& c : cases) {
        ZRPos p(0, 0, 2, 7, 30.0);
        p.fromText(c.input);
        EXPECT_EQ(text(p), c.expected) << c.input;
    }

    ZRPos fixed;
    fixed.fromFixedText("01:02:03.04");
    EXPECT_EQ(text(fixed), "01:02:03.04");
    EXPECT_DOUBLE_EQ(fixed.framerate(), ZRPos::defaultFrameRate());
    ZRPos shortText(0, 0, 0, 5, 30.0);
    shortText.fromFixedText("07:");
    EXPECT_EQ(text(shortText), "07:00:00.05");
}

TEST(ZRPos, ComparesTimeAcrossRates) {
    const ZRPos at25(0, 0, 1, 0, 25.0), at30(0, 0, 1, 0, 30.0);
    EXPECT_TRUE(at25 < &at30);
    EXPECT_TRUE(at25 <= &at30);
    EXPECT_FALSE(at25 > &at30);
    EXPECT_TRUE(at30 >= &at25);
    EXPECT_TRUE(at25 != &at30);
    const ZRPos same(0, 0, 0, 25, 25.0);
    EXPECT_TRUE(at25 == &same);
}

TEST(ZRPos, DefaultRateAppliesToNewPositions) {
    ZRPos::setDefaultFrameRate(25.0);
    ZRPos p;
    p.setTotalFrames(60);
    EXPECT_EQ(text(p), "00:00:02.10");
    ZRPos::setDefaultFrameRate(30.0);
    EXPECT_DOUBLE_EQ(ZRPos().framerate(), 30.0);
}

TEST(ZRPos, ExtremeFieldsNeverOverflow) {
    // Fields come from projects and hosts; the sanitizer build catches any overflow here.
    const int values[] = {INT_MIN, -61, -1, 0, 59, 61, INT_MAX};
    for (int a : values) {
        for (int b : values) {
            ZRPos x(a, b, a, b, 25.0), y(b, a, b, a, 30.0);
            x.subtract(&y);
            y.add(&x);
            x.decrement();
            y.increment();
            x.changeFramerate(29.97);
            EXPECT_GE(x.hours(), INT_MIN);
            // Whole-frame arithmetic at a fractional rate, from the largest fields down.
            for (const double rate : {29.97, 0.001, 1.0e9 + 0.5}) {
                ZRPos u(a, b, a, b, rate), v(b, b, a, a, rate);
                u.add(&v);
                v.subtract(&u);
                u.addFrames(INT_MAX);
                v.decrement();
                u.increment();
                EXPECT_GE(u.hours(), INT_MIN);
            }
        }
    }
}

namespace {

// The frame a position names.
long long frameOf(const ZRPos& p) {
    return std::llround(p.toFrames());
}

// Frame `n` at `rate`, as the engine makes it.
ZRPos frame(long long n, double rate) {
    return ZRPos(0, 0, 0, int(n), rate);
}

} // namespace

// At 29.97 every frame has one text, whichever way a position reaches it (its frame count, a
// step from the frame before, a time typed with a frame 30): each second counts frames 0 to 29,
// and a frame less than half a frame before a whole second, once the seconds' fractions have
// added up, is that second's frame 0.
TEST(ZRPos, FractionalRatesWriteFramesZeroToTwentyNine) {
    const struct {
        int frame;
        const char* text;
    } rows[] = {
        {29, "00:00:00.29"},     {30, "00:00:01.00"},    {599, "00:00:20.00"},
        {899, "00:00:30.00"},    {1797, "00:00:59.29"},  {1798, "00:01:00.00"},
        {1799, "00:01:00.01"},   {1977, "00:01:05.29"},  {1978, "00:01:06.00"},
        {1979, "00:01:06.01"},   {3596, "00:02:00.00"},  {17981, "00:09:59.29"},
        {17982, "00:10:00.00"},  {17983, "00:10:00.01"}, {107891, "00:59:59.29"},
        {107892, "01:00:00.00"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frame);
        EXPECT_EQ(text(ZRPos(0, 0, 0, row.frame, 29.97)), row.text);
        ZRPos stepped(0, 0, 0, row.frame - 1, 29.97);
        stepped.increment();
        EXPECT_EQ(text(stepped), row.text);
    }
    ZRPos typed;
    typed.set(0, 1, 5, 30, 29.97);
    EXPECT_EQ(text(typed), "00:01:06.00");

    for (const double rate : {29.97, 30000.0 / 1001, 23.976, 59.94}) {
        ZRPos stepped(0, 0, 0, 0, rate);
        for (int n = 0; n < 2 * 107892; ++n) {
            const ZRPos counted(0, 0, 0, n, rate);
            ASSERT_LT(counted.frames(), rate) << rate << " " << n;
            ASSERT_EQ(frameOf(counted), n) << rate << " " << n;
            const std::string spelled = text(counted);
            ASSERT_EQ(text(stepped), spelled) << rate << " " << n;
            stepped.increment();
        }
    }
}

// At 29.97 a second counts frames 0 to 29, and a position names the frame nearest its time: sums,
// differences and steps name the frames the frame numbers give, so an object of N frames ends on
// frame N - 1 and the next starts on N.
TEST(ZRPos, FractionalRatesCountWholeFrames) {
    const long long counts[] = {0,   1,   29,  30,  31,  59,   60,   90,     299,    300,
                                509, 569, 598, 599, 600, 1798, 5395, 107892, 2000000};
    for (const double rate : {29.97, 30000.0 / 1001, 23.976}) {
        for (const long long a : counts) {
            const ZRPos p = frame(a, rate);
            ASSERT_EQ(frameOf(p), a) << rate << " " << a;
            ZRPos back = p;
            back.decrement();
            EXPECT_EQ(frameOf(back), std::max(0LL, a - 1)) << rate << " " << a;
            ZRPos on = p;
            on.increment();
            EXPECT_EQ(frameOf(on), a + 1) << rate << " " << a;
            EXPECT_EQ(text(on), text(frame(a + 1, rate))) << rate << " " << a;
            ZRPos ahead = p;
            ahead.addFrames(7);
            EXPECT_EQ(frameOf(ahead), a + 7) << rate << " " << a;
            for (const long long b : counts) {
                const ZRPos q = frame(b, rate);
                ZRPos sum = p;
                sum.add(&q);
                EXPECT_EQ(frameOf(sum), a + b) << rate << " " << a << " + " << b;
                ZRPos difference = p;
                difference.subtract(&q);
                EXPECT_EQ(frameOf(difference), std::max(0LL, a - b))
                    << rate << " " << a << " - " << b;
                // An object of b frames placed at a ends on frame a + b - 1.
                if (b > 0) {
                    ZRPos end = p;
                    end.add(&q);
                    end.decrement();
                    EXPECT_EQ(frameOf(end), a + b - 1) << rate << " " << a << " + " << b;
                }
            }
        }
    }

    // Stepping back from a whole second lands on the second before's frame 29.
    ZRPos second(0, 0, 20, 0, 29.97);
    second.decrement();
    EXPECT_EQ(text(second), "00:00:19.29");
    ZRPos one(0, 0, 1, 0, 29.97);
    one.decrement();
    EXPECT_EQ(text(one), "00:00:00.29");
    ZRPos hour(1, 0, 0, 0, 29.97);
    hour.decrement();
    EXPECT_EQ(text(hour), "00:59:59.29");
    const ZRPos twenty(0, 0, 20, 0, 29.97), frameOne(0, 0, 0, 1, 29.97);
    ZRPos less = twenty;
    less.subtract(&frameOne);
    EXPECT_EQ(text(less), "00:00:19.29");
}

// A time code a project holds names the frame it named before: a step on and back, and the
// sum with nothing, come back to it, whichever of its spellings the text uses.
TEST(ZRPos, StoredTimeCodesNameTheirFrameAtFractionalRates) {
    ZRPos::setDefaultFrameRate(29.97);
    const ZRPos nothing(0, 0, 0, 0, 29.97);
    char stored[32];
    for (int s = 0; s < 2 * 3600; s += 7) {
        for (int f = 0; f <= 30; ++f) {
            std::snprintf(stored, sizeof stored, "%.2i:%.2i:%.2i.%.2i", s / 3600, s / 60 % 60,
                          s % 60, f);
            ZRPos fixed;
            fixed.fromFixedText(stored);
            const long long named = std::llround((double(s) * 29.97) + f);
            ASSERT_EQ(frameOf(fixed), named) << stored;
            ZRPos stepped = fixed;
            stepped.increment();
            stepped.decrement();
            EXPECT_EQ(frameOf(stepped), named) << stored;
            if (named > 0) {
                stepped = fixed;
                stepped.decrement();
                stepped.increment();
                EXPECT_EQ(frameOf(stepped), named) << stored;
            }
            ZRPos plus = fixed;
            plus.add(&nothing);
            EXPECT_EQ(frameOf(plus), named) << stored;
            // Read as typed, a frame 30 is carried into the next second (a fraction earlier).
            if (f == 30) continue;
            ZRPos read;
            read.fromText(stored);
            ASSERT_EQ(frameOf(read), named) << stored;
            ZRPos less = read;
            less.subtract(&nothing);
            EXPECT_EQ(frameOf(less), named) << stored;
        }
    }
    ZRPos::setDefaultFrameRate(30.0);
}

// A fraction of a range names a whole frame: the ends give the first and last frame, step k of a
// slider with one step a frame gives frame k, and the frame set from it is the frame named, at
// 29.97 (where a frame's time is not a whole millisecond) as at 25.
TEST(ZRPos, FractionsOfARangeNameEveryFrame) {
    const struct {
        double rate;
        long long frames;
    } rows[] = {{29.97, 299},  {29.97, 483}, {29.97, 1501}, {29.97, 1529},
                {29.97, 2247}, {25.0, 299},  {25.0, 1251},  {25.0, 2247}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " " << row.frames);
        const long long last = row.frames - 1;
        EXPECT_EQ(zrFrameAtFraction(1.0, last), last);
        EXPECT_EQ(zrFrameAtFraction(0.0, last), 0);
        EXPECT_EQ(zrFrameAtFraction(1.5, last), last);
        EXPECT_EQ(zrFrameAtFraction(-0.5, last), 0);
        EXPECT_EQ(zrFrameAtFraction(std::nan(""), last), 0);
        for (long long k = 0; k <= last; ++k) {
            const long long named = zrFrameAtFraction(double(k) / double(last), last);
            ASSERT_EQ(named, k);
            ZRPos p(0, 0, 0, 0, row.rate);
            zrSetFrame(&p, named, row.rate);
            ASSERT_EQ(frameOf(p), k);
            ASSERT_EQ(zrFrameOf(&p), k);
        }
    }
    EXPECT_EQ(zrFrameAtFraction(0.5, 0), 0);
    ZRPos p(0, 0, 0, 0, 29.97);
    zrSetFrame(&p, -3, 29.97);
    EXPECT_EQ(zrFrameOf(&p), 0);
}
