#include "tests/engine/script/HostFixture.h"

#include "engine/objects/ZRGuardedEffectList.h"
#include "engine/objects/ZRModuleEffect.h"
#include "engine/objects/ZRObject.h"
#include "engine/timeline/ZRTrackList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

class Project : public ::testing::Test {
protected:
    void SetUp() override { hostRecord() = HostRecord{}; }
    void TearDown() override { ZRPos::setDefaultFrameRate(30.0); }
};

// How the first line of a file the engine writes starts.
constexpr const char* kOpeningLineStartForTests =
    "// Timeline Configuration File, written by Veltrane VideoEditing Engine v";

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The file without its "Created on" line.
std::string withoutTime(const std::string& text) {
    const size_t at = text.find("// Created on ");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

// Everything a project carries, as text.
std::string dump(ZRTimeline& t) {
    std::ostringstream out;
    double rate = 0;
    t.getDoubleSetting("Framerate", &rate);
    int sr = 0, bits = 0, ch = 0;
    t.getIntTripleSetting("Audio Settings", &sr, &bits, &ch);
    out << "rate " << rate << " size " << t.videoWidth() << "x" << t.videoHeight() << " audio "
        << sr << "/" << bits << "/" << ch << "\n";
    for (int n = 1; n <= ZRTimeline::kTrackCount; ++n) {
        for (bool video : {true, false}) {
            auto* track = static_cast<ZRTrackList*>(t.track(n, video));
            if (!track) continue;
            out << (video ? "V" : "A") << n;
            if (!video) out << " mute " << track->mute << " level " << track->level;
            out << "\n";
            for (void* p = track->first(); p; p = track->next()) {
                auto* o = static_cast<ZRObject*>(static_cast<IZRObject*>(p));
                out << "  [" << o->kind() << "|" << o->subclass() << "|" << o->module() << "|"
                    << o->options().toStdString() << "|" << o->name() << "] "
                    << o->startPos()->toText() << " " << o->markIn()->toText() << " "
                    << o->markOut()->toText() << " " << o->duration()->toText();
                const ZRObject::Overlay& ov = o->overlay();
                out << " ov " << ov.mode << "," << ov.red << "," << ov.green << "," << ov.blue
                    << "," << ov.match << "," << ov.opacity << "," << ov.fadeIn << "," << ov.fadeOut
                    << "," << ov.fadeTime << "," << ov.smooth;
                if (o->fontData()) {
                    int v = 0;
                    for (const char* key :
                         {"Text Alignment", "Text Separator Width", "Text StartX Pos",
                          "Text Movement", "Text Opaque Background"}) {
                        o->getIntSetting(key, &v);
                        out << " " << v;
                    }
                    double safe = 0;
                    o->getDoubleSetting("Text Safe Frame Size", &safe);
                    int r = 0, g = 0, b = 0;
                    o->getIntTripleSetting("Text Background Color", &r, &g, &b);
                    out << " safe " << safe << " bg " << r << "," << g << "," << b;
                }
                if (ZRGuardedEffectList* effects = o->effects()) {
                    out << " effects";
                    for (ZREffect* e = effects->first(); e; e = effects->next()) {
                        auto* me = static_cast<ZRModuleEffect*>(e);
                        out << " {" << me->kind() << "|" << me->subclass() << "|" << me->module()
                            << " " << me->markIn()->toText() << " " << me->duration()->toText()
                            << "}";
                    }
                }
                out << "\n";
            }
        }
    }
    return out.str();
}

const char* const kBuild = R"zrs(
zrSetSetting( "Video Dimensions", 720, 480 );
zrSetSetting( "Framerate", 29.97 );
zrSetSetting( "Track Audio Level", 2, 0.5f );
zrSetSetting( "Mute Track", 2, 1 );
zrSetSetting( "Track Audio Level", 7, 1.0e-05 );
integer a = zrObjectFactory( "Solid Color", "RGB(10,20,30)", "mod\\ule\"q", "opt\ttab xNx \\end\\" );
zrSetObjectName(a, "say xHxhixHx\\ tab\tend\\");
zrSetObjectMarkIn(a, "00:00:02.10");
zrSetObjectMarkOut(a, "00:01:00.00");
zrSetObjectSetting(a, "Overlay Mode", 2);
zrSetObjectSetting(a, "Overlay Color", 1, 2, 3);
zrSetObjectSetting(a, "Overlay Match", 99);
zrSetObjectSetting(a, "Overlay Fade Time", 500);
integer e1 = zrEffectFactory("Mask", "sub", "");
zrAddEffect(a, e1);
zrSetEffectMarkIn(e1, "00:00:01.00");
integer e2 = zrEffectFactory("Blur", "", "");
zrAddEffect(a, e2);
zrInsertObject(a, 1, "00:00:05.00");
integer t = zrObjectFactory("2D-Text", "", "", "Line onexNxline two");
zrSetObjectSetting(t, "Text Alignment", 2);
zrSetObjectSetting(t, "Text Opaque Background", 1);
zrSetObjectSetting(t, "Text Background Color", 9, 8, 7);
zrSetObjectSetting(t, "Text Safe Frame Size", 0.25);
zrSetObjectSetting(t, "Text Movement", 3);
zrInsertObject(t, 2, "00:00:00.00");
integer s = zrObjectFactory("Solid Color", "RGB(0,0,255)", "", "");
zrInsertObject(s, 2, "00:00:01.00");
integer u = zrObjectFactory("Solid Color", "RGB(1,1,1)", "", "");
zrAddEffect(u, zrEffectFactory("Mask", "", ""));
zrInsertObject(u, 100, "01:00:00.00");
)zrs";

// The text of kBuild as a project file; empty when it could not be made.
std::string savedBuild() {
    auto source = makeTimeline();
    const std::string path = tempPath("whole.zrs");
    if (!run(*source, kBuild) || !source->saveProject(path.c_str())) return {};
    return readFile(path);
}

} // namespace

// A saved timeline loads back into the same timeline, and saving that gives the same file.
TEST_F(Project, RoundTrip) {
    auto first = makeTimeline();
    ASSERT_TRUE(run(*first, kBuild)) << ::testing::PrintToString(hostRecord().output);
    const std::string original = dump(*first);
    const std::string path = tempPath("round.zrs");
    ASSERT_TRUE(first->saveProject(path.c_str()));
    const std::string saved = readFile(path);

    auto second = makeTimeline();
    ASSERT_TRUE(second->runScriptFile(path.c_str(), true))
        << ::testing::PrintToString(hostRecord().output) << saved;
    EXPECT_EQ(dump(*second), original) << saved;
    const std::string again = tempPath("again.zrs");
    ASSERT_TRUE(second->saveProject(again.c_str()));
    EXPECT_EQ(withoutTime(readFile(again)), withoutTime(saved));
    EXPECT_TRUE(hostRecord().events.empty());
    EXPECT_TRUE(hostRecord().debug.empty()) << hostRecord().debug.front();
}

// A frame shown in another shape than 4:3 keeps it through a project file (4:3 writes nothing:
// see GoldenFile).
TEST_F(Project, TheFrameShapeIsSavedWhenItIsNotFourByThree) {
    auto first = makeTimeline();
    ASSERT_TRUE(run(*first, "zrSetSetting( \"Video Aspect Ratio\", 16, 9 );\n"));
    const std::string path = tempPath("wide.zrs");
    ASSERT_TRUE(first->saveProject(path.c_str()));
    EXPECT_NE(readFile(path).find("zrSetSetting( \"Video Aspect Ratio\", 16, 9 );\r\n"),
              std::string::npos);
    auto second = makeTimeline();
    ASSERT_TRUE(second->runScriptFile(path.c_str(), true));
    int width = 0, height = 0;
    ASSERT_TRUE(second->settings()->getIntPairSetting("Video Aspect Ratio", &width, &height));
    EXPECT_EQ(width * 100 + height, 1609);
}

// Clearing the timeline starts the frame's shape over at 4:3 with the rest of a project: a
// project that said 16:9 does not pass it to the next one, nor to its file.
TEST_F(Project, ClearingStartsTheFrameShapeOverAtFourByThree) {
    auto timeline = makeTimeline();
    ASSERT_TRUE(run(*timeline, "zrSetSetting( \"Video Aspect Ratio\", 16, 9 );\n"));
    timeline->clear();
    int width = 0, height = 0;
    ASSERT_TRUE(timeline->getIntPairSetting("Video Aspect Ratio", &width, &height));
    EXPECT_EQ(width * 100 + height, 403);
    const std::string path = tempPath("after-clear.zrs");
    ASSERT_TRUE(timeline->saveProject(path.c_str()));
    EXPECT_EQ(readFile(path).find("Video Aspect Ratio"), std::string::npos);
}

// Every name and text reads back as it was, whatever letters it holds: the markers files
// written before used for a line feed, a quote and a tab ("xNx", "xHx", "xTx") stay letters,
// and real line feeds, quotes, tabs and backslashes come back as such. Titles (their text is
// their options), names and the files of clips that are away alike. A run's reading of texts
// ends with it, and files written before read as they always did.
TEST_F(Project, NamesAndTextsReadBackAsTheyWere) {
    const std::string texts[] = {
        "mixTxt.avi",
        "xNx xHx xTx xXx xxTxx",
        "a\ttab, a \"quote\" and\na new line\r\n",
        "C:\\clips\\back\\slash\\",
        "\\\\server\\share\\",
        "\xc3\xa9t\xc3\xa9 xTx",
        "",
    };
    auto first = makeTimeline();
    ZRPos at(0, 0, 0, 0, 30.0);
    int track = 1;
    for (const std::string& text : texts) {
        IZRObject* named = first->createObject("Solid Color", "RGB(1,2,3)", nullptr, nullptr);
        ASSERT_NE(named, nullptr);
        named->setName(text.c_str());
        first->insertObject(track++, &at, named);
        IZRObject* title = first->createObject("2D-Text", "", nullptr, text.c_str());
        ASSERT_NE(title, nullptr);
        first->insertObject(track++, &at, title);
        // A clip whose file is away keeps its file name as its name and in its options.
        std::string script = "zrSetSetting( \"Texts As Written\", 1 );\n"
                             "integer c = zrObjectFactory( \"Import\", \"DirectShow\", \"\", \"";
        for (char ch : text)
            script += ch == '\\' || ch == '"' ? std::string("\\") + ch
                      : ch == '\n'            ? std::string("\\n")
                      : ch == '\r'            ? std::string("\\r")
                      : ch == '\t'            ? std::string("\\t")
                                              : std::string(1, ch);
        script += "\" );\nzrInsertObject( c, " + std::to_string(track++) + ", \"00:00:00.00\" );\n";
        ASSERT_TRUE(run(*first, script)) << ::testing::PrintToString(hostRecord().output);
    }
    const std::string original = dump(*first);
    for (const std::string& text : texts) {
        if (!text.empty()) {
            EXPECT_NE(original.find("|" + text + "]"), std::string::npos) << text;
        }
    }
    const std::string path = tempPath("texts.zrs");
    ASSERT_TRUE(first->saveProject(path.c_str()));
    auto second = makeTimeline();
    ASSERT_TRUE(second->runScriptFile(path.c_str(), true))
        << ::testing::PrintToString(hostRecord().output);
    EXPECT_EQ(dump(*second), original) << readFile(path);
    // The run's reading of texts does not outlive it.
    auto third = makeTimeline();
    ASSERT_TRUE(run(*third, "integer t = zrObjectFactory( \"2D-Text\", \"\", \"\", \"onexNxtwo\" );"
                            "zrSetObjectName( t, \"xHxsaidxHx\" ); zrInsertObject( t, 1, "
                            "\"00:00:00.00\" );"));
    EXPECT_NE(dump(*third).find("|one\ntwo|\"said\"]"), std::string::npos) << dump(*third);

    // A file written before names and options were written as they are reads as it always
    // did: "xNx", "xHx" and "xTx" are a line feed, a double quote and a tab there.
    const std::string file = tempPath("before.zrs");
    writeFile(file, std::string(kOpeningLineStartForTests) +
                        "4.04\r\n\r\nzrClearTimeline();\r\n"
                        "integer object1=zrObjectFactory( \"2D-Text\", \"\", \"\", "
                        "\"Line onexNxline two xTx end\" );\r\n"
                        "zrSetObjectName( object1, \"say xHxhixHx\" );\r\n"
                        "zrInsertObject( object1, 4, \"00:00:00.00\" );\r\n"
                        "// Projectfile contains 1 timeline objects and 0 effects\r\n");
    auto before = makeTimeline();
    ASSERT_TRUE(before->runScriptFile(file.c_str(), true))
        << ::testing::PrintToString(hostRecord().output);
    auto* titles = static_cast<ZRTrackList*>(before->track(4, true));
    ASSERT_NE(titles, nullptr);
    auto* title = static_cast<ZRObject*>(static_cast<IZRObject*>(titles->first()));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->options().toStdString(), "Line one\nline two \t end");
    EXPECT_STREQ(title->name(), "say \"hi\"");
}

// An object placed on a track the timeline does not have would be left out without a word,
// and a save would drop it from the file: the file is refused at that line instead.
TEST_F(Project, AnObjectOnATrackTheTimelineLacksIsRefused) {
    for (const char* track : {"2147483647", "0", "101", "-3"}) {
        SCOPED_TRACE(track);
        const std::string file = tempPath("track.zrs");
        writeFile(file, std::string("integer a = zrObjectFactory( \"Solid Color\", \"RGB(1,1,1)\", "
                                    "\"\", \"\" );\nzrInsertObject( a, 1, \"00:00:00.00\" );\n"
                                    "integer b = zrObjectFactory( \"Solid Color\", \"RGB(2,2,2)\", "
                                    "\"\", \"\" );\nzrInsertObject( b, ") +
                            track + ", \"00:00:05.00\" );\n");
        auto timeline = makeTimeline();
        hostRecord().output.clear();
        EXPECT_FALSE(timeline->runScriptFile(file.c_str(), true));
        ASSERT_EQ(hostRecord().output.size(), 1u);
        EXPECT_EQ(hostRecord().output[0],
                  std::string("line 4: there is no track ") + track + " (tracks are 1 to 100)");
    }
}

// A number a setting cannot take is refused with its line, as a syntax error is, rather than
// leaving the setting as it was (or, wrapped past 32 bits, giving it another number). Keys the
// engine does not know pass as before.
TEST_F(Project, ValuesOutOfRangeAreRefusedWithLineAndCause) {
    const std::string head = "integer t = zrObjectFactory( \"2D-Text\", \"\", \"\", \"T\" );\n";
    struct Case {
        const char* line2;
        const char* said; ///< empty: the file loads
    };
    const Case cases[] = {
        {"zrSetSetting( \"Video Dimensions\", 99999999999999999999, 576 );",
         "line 2: the number 99999999999999999999 is out of range"},
        {"zrSetSetting( \"Video Dimensions\", 4294967296, 576 );",
         "line 2: the number 4294967296 is out of range"},
        {"zrSetSetting( \"Mute Track\", 1, 2147483648 );",
         "line 2: the number 2147483648 is out of range"},
        {"zrSetSetting( \"Framerate\", 1.0e+999 );", "line 2: the number 1.0e+999 is out of range"},
        {"zrSetObjectSetting( t, \"Text Safe Frame Size\", 4.0e+40f );",
         "line 2: the number 4.0e+40f is out of range"},
        {"zrSetSetting( \"Video Dimensions\", 99999, 576 );",
         "line 2: the setting \"Video Dimensions\" does not take 99999, 576: a frame is 1 to 16384 "
         "pixels wide and high"},
        {"zrSetSetting( \"video dimensions\", -720, 576 );",
         "line 2: the setting \"video dimensions\" does not take -720, 576: a frame is 1 to 16384 "
         "pixels wide and high"},
        {"zrSetSetting( \"Framerate\", 0.0 );",
         "line 2: the setting \"Framerate\" does not take 0: a project runs at 25, 29.97 or 30 "
         "frames a second, the rates its profiles make"},
        {"zrSetSetting( \"Mute Track\", 101, 1 );",
         "line 2: the setting \"Mute Track\" does not take 101, 1: tracks are 1 to 100"},
        {"zrSetSetting( \"Track Audio Level\", 0, 0.5 );",
         "line 2: the setting \"Track Audio Level\" does not take 0, 0.5: tracks are 1 to 100"},
        {"zrSetSetting( \"Video Aspect Ratio\", 16, 0 );",
         "line 2: the setting \"Video Aspect Ratio\" does not take 16, 0: a shape's sides are "
         "whole numbers 1 to 1000"},
        {"zrSetObjectSetting( t, \"Overlay Opacity\", 101 );",
         "line 2: the setting \"Overlay Opacity\" does not take 101: it is 0 to 100"},
        {"zrSetObjectSetting( t, \"Text Alignment\", 3 );",
         "line 2: the setting \"Text Alignment\" does not take 3: it is 0 (left), 1 (centred) or "
         "2 (right)"},
        {"zrSetObjectSetting( t, \"Text Safe Frame Size\", 0.9 );",
         "line 2: the setting \"Text Safe Frame Size\" does not take 0.9: it is 0 to 0.5, the "
         "part of the frame kept clear at each edge"},
        // A key the object has, given values of another kind, says what it takes.
        {"zrSetObjectSetting( t, \"Overlay Color\", 1, 2 );",
         "line 2: the setting \"Overlay Color\" does not take 1, 2: it takes three whole "
         "numbers"},
        {"zrSetObjectSetting( t, \"Overlay Opacity\", 0.5 );",
         "line 2: the setting \"Overlay Opacity\" does not take 0.5: it takes one whole number"},
        {"zrSetObjectSetting( t, \"Text Background Color\", 0, 256, 0 );",
         "line 2: the setting \"Text Background Color\" does not take 0, 256, 0: a colour's red, "
         "green and blue are 0 to 255"},
        {"zrSetObjectSetting( t, \"Mute Channel\", 17, 1 );",
         "line 2: the setting \"Mute Channel\" does not take 17, 1: channels are 1 to 16"},
        // Taken as before.
        {"zrSetSetting( \"Mute Track\", 1, -2147483648 );", ""},
        {"zrSetSetting( \"Video Dimensions\", 00000720, 576 );", ""},
        {"zrSetSetting( \"Track Audio Level\", 1, 1.0e-999 );", ""},
        {"zrSetSetting( \"A Setting Of Another Program\", 99999 );", ""},
        {"zrSetObjectSetting( t, \"Transition Direction\", 1 );", ""},
        {"zrSetObjectSetting( t, \"Some Other Key\", 5, 6, 7 );", ""},
        // A whole number for a real-valued key is written without a point.
        {"zrSetObjectSetting( t, \"Text Safe Frame Size\", 0 );", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line2);
        const std::string file = tempPath("range.zrs");
        writeFile(file, head + c.line2 + "\nzrInsertObject( t, 4, \"00:00:00.00\" );\n");
        auto timeline = makeTimeline();
        hostRecord().output.clear();
        const bool loaded = timeline->runScriptFile(file.c_str(), true);
        if (*c.said == 0) {
            EXPECT_TRUE(loaded) << ::testing::PrintToString(hostRecord().output);
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(hostRecord().output.size(), 1u);
        EXPECT_EQ(hostRecord().output[0], c.said);
    }
}

// Formats no player or render can use are refused with the line and why, as other values out
// of range are: a frame without pixels or one larger than the preview plays and the renders
// write, a frame shape no picture shows in, a frame rate whose frames a position cannot name, a
// sound without samples or channels or one beyond what the player plays, a track's level past
// its knob, and every setting no project holds: the render's own sound format, the program's
// own settings (its language, background colour, background renderer, master channels) and the
// two whose values stand for an address or hold the renderer (the temporary folder, which
// crashed, and the title renderer's lock, which hung the next frame). A refused file leaves the
// timeline as it was and the file as written; the edges that the player, the mixer and the
// renders all take load. A file that leaves out format lines loads, and the host is told which.
// A timeline that never had a frame (the engine writes it 0, 0) reads back so; a file takes no
// timeline's frame away.
TEST_F(Project, FormatsNoPlayerOrRenderTakesAreRefused) {
    const std::string frame = "a frame is 1 to 16384 pixels wide and high";
    const std::string pixels = "a frame has at most 2073600 pixels, as 1920 x 1080 has";
    const std::string rate = "the sample rate is 8000 to 384000 Hz";
    const std::string channels = "the sound has 1 to 8 channels";
    const std::string frameRate =
        "a project runs at 25, 29.97 or 30 frames a second, the rates its profiles make";
    const std::string tracks = "tracks are 1 to 100";
    const std::string level2 = "it takes a track and a level";
    const std::string written = "it takes one value, 0 (names and options read with the \"xNx\" "
                                "markers) or 1 (as written)";
    const std::string output = "a render or a play sets it for its run; a project's sound is its "
                               "\"Audio Settings\"";
    const std::string programs =
        "a project file sets only what a project holds (its frame and the frame's shape, its "
        "frame rate, its sound, its sound tracks' mute and level); this is the program's own "
        "setting";
    const std::string folder = "the program's temporary folder is the program's own";
    const std::string renderer = "only the program holds the title renderer, for its own work";
    const std::string level = "a track's level is -1 to 1, as its knob sets it";
    const std::string shape = "a frame is shown at most 4 times as wide as high or as high as wide";
    struct Case {
        const char* setting; ///< what line 2 sets
        std::string why;     ///< empty: the file loads
        const char* refused =
            nullptr; ///< the values as the refusal names them, when not as written
    };
    const Case cases[] = {
        {"\"Video Dimensions\", 0, 0", frame},
        {"\"Video Dimensions\", 720, 0", frame},
        {"\"Video Dimensions\", 0, 576", frame},
        {"\"Video Dimensions\", -720, 576", frame},
        {"\"Video Dimensions\", 16385, 2", frame},
        {"\"Video Dimensions\", 16384, 16384", pixels},
        {"\"Video Dimensions\", 3840, 2160", pixels},
        {"\"Video Dimensions\", 1920, 1081", pixels},
        {"\"Video Dimensions\", 2048, 1080", pixels},
        {"\"Audio Settings\", 0, 16, 2", rate},
        {"\"Audio Settings\", 1, 16, 2", rate},
        {"\"Audio Settings\", 7999, 16, 2", rate},
        {"\"Audio Settings\", 1000000000, 16, 2", rate},
        {"\"Audio Settings\", 44100, 16, 0", channels},
        {"\"Audio Settings\", 44100, 16, 9", channels},
        {"\"Audio Settings\", 44100, 16, 1000", channels},
        {"\"Audio Settings\", 44100, 12, 2", "a sample has 8, 16, 24 or 32 bits"},
        {"\"Audio Settings\", 44100, 0, 2", "a sample has 8, 16, 24 or 32 bits"},
        // Frame rates: integral ones arrive as integers, the others as reals. Only the rates
        // the profiles make: a render writes one of them, and from 1 frame a second an 8-second
        // project rendered 7.52 seconds.
        {"\"Framerate\", 1000000000", frameRate},
        {"\"Framerate\", 1000", frameRate},
        {"\"Framerate\", 101", frameRate},
        {"\"Framerate\", 0", frameRate},
        {"\"Framerate\", -25", frameRate},
        {"\"Framerate\", 0.000001", frameRate, "1.0e-06"},
        {"\"Framerate\", 0.5", frameRate},
        {"\"Framerate\", 99.9", frameRate},
        {"\"Framerate\", 1", frameRate},
        {"\"Framerate\", 23.976", frameRate},
        {"\"Framerate\", 29.970001", frameRate},
        {"\"Framerate\", 99.5", frameRate},
        {"\"Framerate\", 100", frameRate},
        {"\"Framerate\", 1.0e+308 * 10.0", frameRate, "inf"},
        // Values of another kind than the setting takes, and tracks that do not exist.
        {"\"Framerate\", 25, 1", "it takes one number, the frames a second"},
        {"\"Video Dimensions\", 720", "it takes a width and a height"},
        {"\"Video Dimensions\", 720, 576, 1", "it takes a width and a height"},
        {"\"Audio Settings\", 48000, 16",
         "it takes a sample rate, the bits of a sample and the channels"},
        {"\"Track Audio Level\", 0, 0.5", tracks},
        {"\"Track Audio Level\", 101, 0.5f", tracks, "101, 0.5"},
        {"\"Track Audio Level\", 1", level2},
        {"\"Track Audio Level\", 0.5", level2},
        {"\"Track Audio Level\", 1, 1, 1", level2},
        {"\"Mute Track\", 0, 1", tracks},
        {"\"Mute Track\", 1", "it takes a track and 0 or 1"},
        {"\"Texts As Written\", 2", written},
        {"\"Texts As Written\", -1", written},
        {"\"Texts As Written\", 1, 1", written},
        {"\"Texts As Written\", 1.0", written, "1"},
        // The render's own sound, whatever its values.
        {"\"Output Audio Settings\", 44100, 16, 2", output},
        {"\"Output Audio Settings\", 1000, 1, 1", output},
        {"\"Output Audio Settings\", 0, 0, 0", output},
        // An address, a lock held past the run, and the program's own settings.
        {"\"Temporary Directory\", -1", folder},
        {"\"Temporary Directory\", 65536", folder},
        {"\"Lock Text Renderer\", 1", renderer},
        {"\"Language\", 99", programs},
        {"\"Background Color\", -5, 999, 0", programs},
        {"\"Enable Background Rendering\", 1", programs},
        {"\"Pause Background Rendering\", 1", programs},
        {"\"Preview Mode\", 1", programs},
        {"\"Audio Resampling Quality\", 0", programs},
        {"\"MasterChannel Audio Level\", 1, 0.5", programs},
        {"\"Mute MasterChannel\", 2, 1", programs},
        {"\"Mute Channel\", 1, 2, 1", programs},
        // Levels past the knob, whichever form reaches the setting; shapes no picture shows in.
        {"\"Track Audio Level\", 1, 1000000.0", level, "1, 1.0e+06"},
        {"\"Track Audio Level\", 1, -1000000.0", level, "1, -1.0e+06"},
        {"\"Track Audio Level\", 1, 1000000", level},
        {"\"Track Audio Level\", 3, 1.01f", level, "3, 1.01"},
        // The value as given, to the digit that makes it too large, and one that overflowed.
        {"\"Track Audio Level\", 1, 1.0000001", level},
        {"\"Track Audio Level\", 1, 1.0000001f", level, "1, 1.0000001"},
        {"\"Track Audio Level\", 1, 1.0e+308 * 10.0", level, "1, inf"},
        {"\"Video Aspect Ratio\", 1000, 1", shape},
        {"\"Video Aspect Ratio\", 9, 37", shape},
        {"\"Video Aspect Ratio\", 1001, 1000", "a shape's sides are whole numbers 1 to 1000"},
        // Taken.
        {"\"Track Audio Level\", 1, 1.0", ""},
        {"\"Track Audio Level\", 1, -1", ""},
        {"\"Mute Track\", 1, 1", ""},
        {"\"Video Aspect Ratio\", 4, 1", ""},
        {"\"Video Aspect Ratio\", 9, 16", ""},
        {"\"A Setting Of Another Program\", 99", ""},
        {"\"Video Dimensions\", 1, 1", ""},
        {"\"Video Dimensions\", 16384, 2", ""},
        {"\"Video Dimensions\", 1920, 1080", ""},
        {"\"Video Dimensions\", 1080, 1920", ""},
        {"\"Audio Settings\", 8000, 8, 1", ""},
        {"\"Audio Settings\", 22050, 16, 2", ""},
        {"\"Audio Settings\", 384000, 32, 8", ""},
        {"\"Audio Settings\", 48000, 24, 6", ""},
        {"\"Framerate\", 25", ""},
        {"\"Framerate\", 25.0", ""},
        {"\"Framerate\", 29.97", ""},
        {"\"Framerate\", 30", ""},
        {"\"Texts As Written\", 0", ""},
        {"\"Texts As Written\", 1", ""},
    };
    // What the timeline holds that such a file could change.
    const auto format = [](ZRTimeline& t) {
        double fps = 0;
        t.getDoubleSetting("Framerate", &fps);
        int a = 0, b = 0, c = 0, x = 0, y = 0, z = 0;
        t.getIntTripleSetting("Audio Settings", &a, &b, &c);
        t.getIntTripleSetting("Output Audio Settings", &x, &y, &z);
        int shapeWidth = 0, shapeHeight = 0, language = 0, red = 0, green = 0, blue = 0;
        t.getIntPairSetting("Video Aspect Ratio", &shapeWidth, &shapeHeight);
        t.getIntSetting("Language", &language);
        t.getIntTripleSetting("Background Color", &red, &green, &blue);
        int track = 1, channel = 2, muted = 0;
        double level = 0, master = 0;
        t.getIndexedDoubleSetting("Track Audio Level", &track, &level);
        t.getIndexedDoubleSetting("MasterChannel Audio Level", &channel, &master);
        t.getIntPairSetting("Mute MasterChannel", &channel, &muted);
        char* folder = nullptr;
        t.getStringSetting("Temporary Directory", &folder);
        std::ostringstream text;
        text << t.videoWidth() << "x" << t.videoHeight() << " " << shapeWidth << ":" << shapeHeight
             << " " << fps << " fps (" << ZRPos::defaultFrameRate() << ") " << a << "/" << b << "/"
             << c << " mixed " << x << "/" << y << "/" << z << " language " << language
             << " background " << red << "," << green << "," << blue << " level " << level
             << " master " << master << (muted ? " muted" : "") << " rendering "
             << t.backgroundRenderingEnabled() << " in " << (folder ? folder : "");
        return text.str();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const std::string file = tempPath("format.zrs");
        const std::string written =
            std::string("zrClearTimeline();\nzrSetSetting( ") + c.setting + " );\n";
        writeFile(file, written);
        auto timeline = makeTimeline();
        ASSERT_TRUE(timeline->setIntPairSetting("Video Dimensions", 720, 576));
        ASSERT_TRUE(timeline->setDoubleSetting("Framerate", 25.0));
        ASSERT_TRUE(timeline->setIntTripleSetting("Audio Settings", 48000, 16, 2));
        const std::string before = format(*timeline);
        hostRecord().output.clear();
        hostRecord().events.clear();
        const bool loaded = timeline->runScriptFile(file.c_str(), true);
        EXPECT_EQ(readFile(file), written);
        const std::string setting = c.setting;
        const size_t comma = setting.find(", ");
        if (c.why.empty()) {
            EXPECT_TRUE(loaded) << ::testing::PrintToString(hostRecord().output);
            if (setting.starts_with("\"Framerate\"")) {
                double fps = 0;
                timeline->getDoubleSetting("Framerate", &fps);
                EXPECT_EQ(fps, std::stod(setting.substr(comma + 2)));
            }
            // The host is told which format lines the file left out: the project keeps what
            // the timeline had.
            std::string unset;
            for (const char* key : {"Video Dimensions", "Framerate", "Audio Settings"})
                if (!setting.starts_with("\"" + std::string(key) + "\""))
                    unset += (unset.empty() ? "" : ", ") + std::string(key);
            EXPECT_EQ(::testing::PrintToString(hostRecord().events),
                      ::testing::PrintToString(
                          std::vector<std::pair<int, std::string>>{{kEventFormatNotSet, unset}}));
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(format(*timeline), before);
        EXPECT_EQ(::testing::PrintToString(hostRecord().output),
                  ::testing::PrintToString(std::vector<std::string>{
                      "line 2: the setting " + setting.substr(0, comma) + " does not take " +
                      (c.refused ? c.refused : setting.substr(comma + 2)) + ": " + c.why}));
    }
    // A timeline without a frame is saved and read back without one.
    auto frameless = makeTimeline();
    const std::string file = tempPath("frameless.zrs");
    ASSERT_TRUE(frameless->saveProject(file.c_str()));
    ASSERT_NE(readFile(file).find("\"Video Dimensions\", 0, 0"), std::string::npos);
    auto again = makeTimeline();
    EXPECT_TRUE(again->runScriptFile(file.c_str(), true))
        << ::testing::PrintToString(hostRecord().output);
    EXPECT_EQ(again->videoWidth() + again->videoHeight(), 0);
}

// A script text the host runs itself (not a project file) may set the program's own settings,
// but no script reaches the temporary folder's address or the title renderer's lock: the run
// ends at that line, and a frame still renders after it.
TEST_F(Project, HostScriptsSetTheProgramsSettingsButNoAddressOrLock) {
    auto timeline = makeTimeline();
    ASSERT_TRUE(timeline->setIntPairSetting("Video Dimensions", 64, 48));
    ASSERT_TRUE(run(*timeline, "zrSetSetting( \"Language\", 2 );\n"
                               "zrSetSetting( \"Background Color\", 1, 2, 3 );\n"))
        << ::testing::PrintToString(hostRecord().output);
    int language = 0, red = 0, green = 0, blue = 0;
    ASSERT_TRUE(timeline->getIntSetting("Language", &language));
    ASSERT_TRUE(timeline->getIntTripleSetting("Background Color", &red, &green, &blue));
    EXPECT_EQ(language, 2);
    EXPECT_EQ(red * 100 + green * 10 + blue, 123);

    for (const char* line : {"zrSetSetting( \"Temporary Directory\", -1 );",
                             "zrSetSetting( \"temporary directory\", 65536 );",
                             "zrSetSetting( \"Lock Text Renderer\", 1 );"}) {
        SCOPED_TRACE(line);
        hostRecord().output.clear();
        EXPECT_FALSE(run(*timeline, std::string("puts( 1 );\n") + line + "\nputs( 2 );\n"));
        ASSERT_EQ(hostRecord().output.size(), 2u);
        EXPECT_EQ(hostRecord().output[0], "1");
        EXPECT_NE(hostRecord().output[1].find("does not take"), std::string::npos)
            << hostRecord().output[1];
        ZRPos start;
        IZRImage* frame = timeline->videoAt(&start, 0);
        ASSERT_NE(frame, nullptr);
        frame->unlock();
    }
}

// A render's or a play's own sound format ("Output Audio Settings") ends with the project: a New
// (the timeline cleared) and an Open (a file that clears it) leave the mix in the project's own
// "Audio Settings", where it stayed in the render's until the next render or play.
TEST_F(Project, ARendersSoundFormatEndsWithTheProject) {
    auto timeline = makeTimeline();
    const auto mixed = [&] {
        int rate = 0, bits = 0, channels = 0;
        timeline->getIntTripleSetting("Output Audio Settings", &rate, &bits, &channels);
        return std::to_string(rate) + "/" + std::to_string(bits) + "/" + std::to_string(channels);
    };
    ASSERT_TRUE(timeline->setIntTripleSetting("Audio Settings", 44100, 16, 2));
    ASSERT_TRUE(timeline->setIntTripleSetting("Output Audio Settings", 48000, 16, 1));
    ASSERT_EQ(mixed(), "48000/16/1");
    timeline->clear();
    EXPECT_EQ(mixed(), "44100/16/2");

    const std::string file = tempPath("sound.zrs");
    writeFile(file, "zrClearTimeline();\nzrSetSetting( \"Audio Settings\", 32000, 16, 2 );\n");
    ASSERT_TRUE(timeline->setIntTripleSetting("Output Audio Settings", 48000, 16, 1));
    ASSERT_TRUE(timeline->runScriptFile(file.c_str(), true))
        << ::testing::PrintToString(hostRecord().output);
    EXPECT_EQ(mixed(), "32000/16/2");
}

// An object a project file makes but places on no track is left out of the project, and a
// save would lose it without a word: the host is told of each, a clip by its file and anything
// else by its name, with the line that made it. What the file placed is not told, nor anything
// of a file that fails.
TEST_F(Project, ObjectsMadeButPlacedNowhereAreTold) {
    const std::string made =
        "integer a = zrObjectFactory( \"Solid Color\", \"RGB(1,1,1)\", \"\", \"\" );\n"
        "zrSetObjectName( a, \"placed\" );\n"
        "zrInsertObject( a, 1, \"00:00:00.00\" );\n"
        "integer b = zrObjectFactory( \"Solid Color\", \"RGB(2,2,2)\", \"\", \"\" );\n"
        "zrSetObjectName( b, \"second clip\" );\n"
        "\n"
        "integer c = zrObjectFactory( \"Import\", \"DirectShow\", \"\", \"/away/clip.avi\" );\n"
        "integer d = zrObjectFactory( \"2D-Text\", \"\", \"\", \"A title\" );\n"
        "zrInsertObject( d, 4, \"00:00:00.00\" );\n"
        "integer e = zrObjectFactory( \"Solid Color\", \"RGB(3,3,3)\", \"\", \"\" );\n"
        "zrInsertObject( e, 2, \"00:00:00.00\" );\n"
        "zrInsertObject( e, 3, \"00:00:05.00\" );\n";
    const std::string file = tempPath("unplaced.zrs");
    writeFile(file, made);
    auto timeline = makeTimeline();
    ASSERT_TRUE(timeline->runScriptFile(file.c_str(), true))
        << ::testing::PrintToString(hostRecord().output);
    using Event = std::pair<int, std::string>;
    EXPECT_EQ(hostRecord().events,
              (std::vector<Event>{{5001, "/away/clip.avi"},
                                  {5004, "second clip (line 4)"},
                                  {5004, "/away/clip.avi (line 7)"},
                                  {5005, "Video Dimensions, Framerate, Audio Settings"}}));
    // The save holds what the project shows, and the host was told of the rest.
    const std::string saved = tempPath("unplaced-saved.zrs");
    ASSERT_TRUE(timeline->saveProject(saved.c_str()));
    EXPECT_NE(readFile(saved).find("contains 3 timeline objects"), std::string::npos);

    // A file that stops at an error tells of nothing it made.
    hostRecord().events.clear();
    writeFile(file, made + "zrSetObjectMarkOut( a, ;\n");
    EXPECT_FALSE(makeTimeline()->runScriptFile(file.c_str(), true));
    EXPECT_TRUE(hostRecord().events.empty() ||
                std::none_of(hostRecord().events.begin(), hostRecord().events.end(),
                             [](const Event& e) { return e.first == 5004; }));
}

// The writer asks the host for each object's editor data with no track or render lock held:
// another thread may edit and compose meanwhile (a host that waits for one would otherwise
// deadlock).
TEST_F(Project, HostIsAskedWithoutEngineLocksHeld) {
    auto timeline = makeTimeline(true);
    ASSERT_TRUE(run(*timeline, kBuild)) << ::testing::PrintToString(hostRecord().output);
    hostRecord().editorData = "data";
    int asked = 0;
    hostRecord().onEditorData = [&](IZRObject* object) {
        ++asked;
        const int track = object->trackNumber(true);
        std::thread([&] {
            auto* list = static_cast<ZRTrackList*>(timeline->track(track, true));
            ASSERT_NE(list, nullptr);
            if (list->tryLock())
                list->unlock();
            else
                ADD_FAILURE() << "track " << track << " is locked";
            if (timeline->renderMutex().try_lock())
                timeline->renderMutex().unlock();
            else
                ADD_FAILURE() << "the render mutex is locked";
        }).join();
    };
    ASSERT_TRUE(timeline->saveProject(tempPath("asked.zrs").c_str()));
    EXPECT_EQ(asked, 4);
}

// The format is fixed byte for byte: a change here must be deliberate.
TEST_F(Project, GoldenFile) {
    auto timeline = makeTimeline(true);
    hostRecord().editorData = "<clip id=\"7\"/>";
    ASSERT_TRUE(run(*timeline, R"zrs(
zrSetSetting( "Video Dimensions", 720, 576 );
zrSetSetting( "Framerate", 25 );
zrSetSetting( "Track Audio Level", 1, 1 );
integer o = zrObjectFactory( "Solid Color", "RGB(1,1,1)", "", "C:\\clips\\a.avi" );
zrSetObjectName( o, "axHxb" );
zrSetObjectMarkOut( o, "00:00:10.00" );
integer e = zrEffectFactory( "Mask", "", "" );
zrAddEffect( o, e );
zrInsertObject( o, 1, "00:00:02.00" );
)zrs"));
    const std::string path = tempPath("golden");
    ASSERT_TRUE(timeline->saveProject(path.c_str()));
    const std::string expected =
        "// Timeline Configuration File, written by Veltrane VideoEditing Engine v4.04\r\n"
        "\r\n\r\n"
        "// --- Clear the Timeline\r\n"
        "\r\n"
        "zrClearTimeline();\r\n"
        "\r\n"
        "// --- Timeline Settings\r\n"
        "\r\n"
        "zrSetSetting( \"Texts As Written\", 1 );\r\n"
        "zrSetSetting( \"Video Dimensions\", 720, 576 );\r\n"
        "zrSetSetting( \"Framerate\", 25 );\r\n"
        "zrSetSetting( \"Audio Settings\", 44100, 16, 2 );\r\n"
        "\r\n"
        "zrSetSetting( \"Mute Track\", 1, 0 );\r\n"
        "zrSetSetting( \"Track Audio Level\", 1, 1 );\r\n"
        "\r\n"
        "// --- Setup Object 1 on Track 1 at Position 00:00:02.00\r\n"
        "\r\n"
        "integer object1=zrObjectFactory( \"Solid Color\", \"RGB(1,1,1)\", \"\", "
        "\"C:\\\\clips\\\\a.avi\" );\r\n"
        "zrSetObjectName( object1, \"a\\\"b\" );\r\n"
        "zrSetObjectMarkOut( object1, \"00:00:10.00\" );\r\n"
        "\r\n"
        "// - Setup 1 Effect(s) for Object\r\n"
        "\r\n"
        "integer effect1=zrEffectFactory( \"Mask\", \"\", \"\" );\r\n"
        "zrAddEffect( object1, effect1 );\r\n"
        "zrSetEffectMarkIn( effect1, \"00:00:00.00\" ); \r\n"
        "zrSetEffectMarkOut( effect1, \"00:00:10.00\" );\r\n"
        "\r\n"
        "zrObjectAppConfigString( object1, \"<clip id=\\\"7\\\"/>\" );\r\n"
        "zrInsertObject( object1, 1, \"00:00:02.00\" );\r\n"
        "\r\n"
        "// Projectfile contains 1 timeline objects and 1 effects\r\n";
    const std::string saved = readFile(path + ".zrs");
    EXPECT_EQ(withoutTime(saved), expected);
    EXPECT_EQ(saved.find("// Created on "), expected.find("\r\n") + 2);

    auto loaded = makeTimeline();
    ASSERT_TRUE(loaded->runScriptFile((path + ".zrs").c_str(), false));
    EXPECT_EQ(dump(*loaded), dump(*timeline));
    EXPECT_EQ(hostRecord().appConfig, std::vector<std::string>{"<clip id=\"7\"/>"});
}

TEST_F(Project, FileNamesAndFailures) {
    auto timeline = makeTimeline();
    const std::string upper = tempPath("UPPER.ZRS");
    ASSERT_TRUE(timeline->saveProject(upper.c_str()));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(upper + ".zrs")));
    const std::string empty = tempPath("empty.zrs");
    ASSERT_TRUE(timeline->saveProject(empty.c_str()));
    const std::string text = readFile(empty);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
    EXPECT_TRUE(text.ends_with("// Projectfile contains 0 timeline objects and 0 effects\r\n"));
    // A folder that does not exist: nothing written, the answer says so.
    EXPECT_FALSE(timeline->saveProject(tempPath("no/such/folder/p.zrs").c_str()));
    // An existing project survives a save that cannot complete.
    EXPECT_FALSE(timeline->saveProject("/proc/version"));
}

// A clip whose media cannot be opened loads as a black solid colour named after its file, and
// the rest of the project still loads.
TEST_F(Project, MissingClip) {
    auto timeline = makeTimeline();
    ASSERT_TRUE(run(*timeline, R"zrs(
integer a = zrObjectFactory( "Import", "DirectShow", "", "C:\\clips\\missing.avi" );
zrSetObjectMarkOut( a, "00:00:03.00" );
zrInsertObject( a, 1, "00:00:00.00" );
integer x = zrObjectFactory( "import", "external video object", "", "" );
zrSetObjectSetting( x, "Overlay Mode", 1 );
zrInsertObject( x, 2, "00:00:00.00" );
integer b = zrObjectFactory( "Solid Color", "RGB(9,9,9)", "", "" );
zrInsertObject( b, 1, "00:00:03.00" );
)zrs"));
    ASSERT_EQ(hostRecord().events.size(), 1u);
    EXPECT_EQ(hostRecord().events[0],
              (std::pair<int, std::string>{5001, "C:\\clips\\missing.avi"}));
    EXPECT_EQ(dump(*timeline), "rate 30 size 0x0 audio 44100/16/2\nV1\n"
                               "  [Solid Color|RGB(0,0,0)|||C:\\clips\\missing.avi] 00:00:00.00 "
                               "00:00:00.00 00:00:03.00 00:00:03.00 ov 0,0,0,0,100,0,0,0,1000,0\n"
                               "  [Solid Color|RGB(9,9,9)|||RGB(9,9,9)] 00:00:03.00 00:00:00.00 "
                               "00:05:01.00 00:05:01.00 ov 0,0,0,0,100,0,0,0,1000,0\n");
    EXPECT_TRUE(hostRecord().debug.empty());
}

// A stand-in is saved as the object it stands in for, with the name, cuts, settings and effects
// the project gave it, so that the file loads that object again once it can be made; a copy of
// a stand-in is saved so too, and a save while the object still cannot be made gives the same
// file again.
TEST_F(Project, StandInsAreSavedAsTheObjectsTheyStandFor) {
    auto timeline = makeTimeline();
    ASSERT_TRUE(run(*timeline, R"zrs(
integer a = zrObjectFactory( "Import", "DirectShow", "", "C:\\clips\\beach xNx tab\t.avi" );
zrSetObjectName( a, "Beach" );
zrSetObjectMarkIn( a, "00:00:01.10" );
zrSetObjectMarkOut( a, "00:00:03.00" );
zrSetObjectSetting( a, "Overlay Mode", 2 );
zrAddEffect( a, zrEffectFactory( "Mask", "sub", "" ) );
zrInsertObject( a, 1, "00:00:00.00" );
integer t = zrObjectFactory( "Transition", "Basic", "No Such Wipe", "" );
zrSetObjectSetting( t, "Transition Direction", 1 );
zrInsertObject( t, 2, "00:00:01.00" );
)zrs"));
    // A transition is told by its module, which names it.
    EXPECT_EQ(hostRecord().events,
              (std::vector<std::pair<int, std::string>>{{5001, "C:\\clips\\beach xNx tab\t.avi"},
                                                        {5002, "No Such Wipe"}}));
    auto* video1 = static_cast<ZRTrackList*>(timeline->track(1, true));
    auto* standIn = static_cast<ZRObject*>(static_cast<IZRObject*>(video1->first()));
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->kind(), "Solid Color") << "renders as the black stand-in";
    IZRObject* copy = timeline->duplicateObject(standIn);
    ASSERT_NE(copy, nullptr);
    ZRPos later(0, 0, 10, 0, 30.0);
    timeline->insertObject(3, &later, copy);

    const std::string path = tempPath("standin.zrs");
    ASSERT_TRUE(timeline->saveProject(path.c_str()));
    const std::string saved = readFile(path);
    for (const char* expected :
         {"integer object1=zrObjectFactory( \"Import\", \"DirectShow\", \"\", "
          "\"C:\\\\clips\\\\beach \\n tab\\t.avi\" );\r\n"
          "zrSetObjectName( object1, \"Beach\" );\r\n"
          " zrSetObjectMarkIn( object1, \"00:00:01.10\" );\r\n"
          "zrSetObjectMarkOut( object1, \"00:00:03.00\" );\r\n"
          "zrSetObjectSetting( object1, \"Overlay Mode\", 2 );",
          "=zrEffectFactory( \"Mask\", \"sub\", \"\" );",
          "integer object2=zrObjectFactory( \"Transition\", \"Basic\", \"No Such Wipe\", "
          "\"\" );",
          "zrSetObjectSetting( object2, \"Transition Direction\", 1 );",
          "integer object3=zrObjectFactory( \"Import\", \"DirectShow\", \"\", "
          "\"C:\\\\clips\\\\beach \\n tab\\t.avi\" );\r\n"
          "zrSetObjectName( object3, \"Beach\" );"})
        EXPECT_NE(saved.find(expected), std::string::npos) << expected << "\n" << saved;
    EXPECT_EQ(saved.find("RGB(0,0,0)"), std::string::npos) << saved;

    hostRecord().events.clear();
    auto second = makeTimeline();
    ASSERT_TRUE(second->runScriptFile(path.c_str(), true)) << saved;
    EXPECT_EQ(hostRecord().events.size(), 3u);
    EXPECT_EQ(dump(*second), dump(*timeline));
    const std::string again = tempPath("standin-again.zrs");
    ASSERT_TRUE(second->saveProject(again.c_str()));
    EXPECT_EQ(withoutTime(readFile(again)), withoutTime(saved));
}

// A file that does not run to its end is no project: binary data, a saved project cut short
// anywhere (even between two statements), comments without a statement, an error at any line.
// Each is refused with the line and the cause; those the text itself shows are refused before
// they change anything.
TEST_F(Project, FilesThatDoNotRunToTheirEndAreRefusedWithLineAndCause) {
    const std::string whole = savedBuild();
    ASSERT_FALSE(whole.empty());
    const auto lineOf = [&](size_t offset) {
        return 1 + int(std::count(whole.begin(), whole.begin() + long(offset), '\n'));
    };
    // Cut after the line feed that ends a statement in the middle of the file.
    const size_t statementEnd = whole.find(";\r\n", whole.size() / 2) + 3;
    const size_t closing = whole.find("// Projectfile contains");
    const std::string cutShort = "the project ends before its closing line: the file was cut short";

    struct Case {
        const char* name;
        std::string text;
        std::string said; ///< the script output, "line N: cause"
        bool refusedBeforeRunning = true;
    };
    const Case cases[] = {
        {"garbage", std::string("garbage\0\1 not a project", 23),
         "line 1: the file holds binary data, not project text"},
        {"empty", "", "line 1: the file is empty: it holds no project"},
        {"blank lines only", "\xEF\xBB\xBF\r\n\n \t\n\x1a",
         "line 1: the file is empty: it holds no project"},
        {"binary after a statement", std::string("zrClearTimeline();\n\0\xff\xfe", 22),
         "line 2: the file holds binary data, not project text"},
        {"binary after the closing line", whole + std::string("\0\x01", 2),
         "line " + std::to_string(lineOf(whole.size())) +
             ": the file holds binary data, not project text"},
        {"half", whole.substr(0, whole.size() / 2),
         "line " + std::to_string(lineOf(whole.rfind('\n', whole.size() / 2) + 1)) + ": " +
             cutShort},
        {"between statements", whole.substr(0, statementEnd),
         "line " + std::to_string(lineOf(whole.rfind('\n', statementEnd - 3) + 1)) + ": " +
             cutShort},
        {"inside the closing line", whole.substr(0, closing + 30),
         "line " + std::to_string(lineOf(closing)) + ": " + cutShort},
        {"only the head", whole.substr(0, 120), "line 2: " + cutShort},
        {"only a head line", "// Timeline Configuration File\r\n",
         "line 1: the file holds nothing but comments: it holds no project"},
        {"comments only", "\xEF\xBB\xBF/* a project */\r\n// of nothing\r\n\x1a",
         "line 1: the file holds nothing but comments: it holds no project"},
        {"the writer's first and last lines only",
         whole.substr(0, whole.find('\n') + 1) + whole.substr(closing),
         "line 1: the file holds nothing but comments: it holds no project"},
        {"hand-written, cut in a string", "zrClearTimeline();\nzrSetSetting( \"Fram",
         "line 2: invalid function call syntax", false},
        {"hand-written, error at a middle line",
         "integer a = zrObjectFactory( \"Solid Color\", \"RGB(1,1,1)\", \"\", \"\" );\n"
         "zrInsertObject( a, 1, \"00:00:00.00\" );\n"
         "zrSetObjectMarkOut( a, ;\n"
         "zrInsertObject( a, 3, \"00:00:05.00\" );\n",
         "line 3: invalid function call syntax", false},
        {"saved, an error in a line after the closing line",
         whole + "zrSetObjectMarkOut( object1, ;\r\n",
         "line " + std::to_string(lineOf(whole.size())) + ": invalid function call syntax", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto timeline = makeTimeline();
        ASSERT_TRUE(run(*timeline, "integer kept = zrObjectFactory( \"Solid Color\", "
                                   "\"RGB(5,5,5)\", \"\", \"\" ); zrInsertObject( kept, 9, "
                                   "\"00:00:00.00\" );"));
        const std::string before = dump(*timeline);
        const std::string file = tempPath("partial.zrs");
        writeFile(file, c.text);
        hostRecord().output.clear();
        EXPECT_FALSE(timeline->runScriptFile(file.c_str(), false));
        ASSERT_EQ(hostRecord().output.size(), 1u);
        EXPECT_EQ(hostRecord().output[0], c.said);
        if (c.refusedBeforeRunning) {
            EXPECT_EQ(dump(*timeline), before);
        }
    }
}

// A whole file loads as written, as the same text run as a script does: a last statement
// without `;` ends at the end of the text, and whatever follows a saved project's closing line
// (a comment, a statement added by hand, an end-of-file mark) is run like the rest.
TEST_F(Project, WholeFilesLoadAsWritten) {
    const std::string whole = savedBuild();
    ASSERT_FALSE(whole.empty());
    const std::string handWritten =
        "integer b = zrObjectFactory( \"Solid Color\", \"RGB(1,2,3)\", \"\", \"\" );\n"
        "zrSetObjectMarkOut( b, \"00:00:02.00\" );\n"
        "zrInsertObject( b, 3, \"00:00:04.20\" )";
    const std::string added = "integer c = zrObjectFactory( \"Solid Color\", \"RGB(9,9,9)\", "
                              "\"\", \"\" );\r\nzrInsertObject( c, 50, \"00:00:01.00\" );\r\n";
    const auto crlf = [](std::string text) {
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, 1, '\r');
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
        std::string same; ///< a script that builds the same timeline
    };
    const Case cases[] = {
        {"hand-written, no final ';'", handWritten, handWritten},
        {"hand-written, no final ';', a line feed after it", handWritten + "\n", handWritten},
        {"hand-written, CR LF", crlf(handWritten) + "\r\n", handWritten},
        {"hand-written, a byte order mark", "\xEF\xBB\xBF" + handWritten, handWritten},
        {"hand-written, ends with a block",
         "integer i = 0;\nwhile( i < 2 ) { i = i + 1; }\n" + handWritten + ";\n{ i = 3; }\n",
         handWritten},
        {"hand-written, an end-of-file mark", handWritten + "\n\x1a", handWritten},
        {"saved", whole, kBuild},
        {"saved, no final line feed", whole.substr(0, whole.size() - 2), kBuild},
        {"saved, a comment after the closing line", whole + "// edited by hand on Tuesday\r\n",
         kBuild},
        {"saved, a comment without a line feed", whole + "// edited by hand on Tuesday", kBuild},
        {"saved, a block comment after the closing line",
         whole + "/* notes\r\n   over two lines */\r\n", kBuild},
        {"saved, statements after the closing line", whole + added,
         kBuild + std::string("\n") + added},
        {"saved, an end-of-file mark", whole + "\x1a", kBuild},
        {"saved, blank lines and an end-of-file mark", whole + "\r\n\r\n\x1a\x1a", kBuild},
        {"saved, a byte order mark", "\xEF\xBB\xBF" + whole, kBuild},
        {"saved, line feeds only",
         [&] {
             std::string text = whole;
             std::erase(text, '\r');
             return text;
         }(),
         kBuild},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto expected = makeTimeline();
        ASSERT_TRUE(run(*expected, c.same));
        auto timeline = makeTimeline();
        const std::string file = tempPath("whole-as-written.zrs");
        writeFile(file, c.text);
        hostRecord().output.clear();
        EXPECT_TRUE(timeline->runScriptFile(file.c_str(), false))
            << ::testing::PrintToString(hostRecord().output);
        EXPECT_EQ(dump(*timeline), dump(*expected));
    }
}

// A stand-in takes whatever cut its original had, however late in the source (its own length
// is no bound), and a save writes that cut again.
TEST_F(Project, StandInsTakeTheCutsOfTheirOriginals) {
    struct Cut {
        const char* in;
        const char* out;
        const char* length;
    };
    const Cut cuts[] = {
        {"00:10:00.00", "00:12:00.00", "00:02:00.00"},
        {"01:10:00.10", "01:12:00.00", "00:01:59.20"},
        {"12:00:00.00", "12:00:10.00", "00:00:10.00"},
        {"00:00:01.00", "00:00:02.00", "00:00:01.00"},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.in);
        const std::string block = std::string("integer a = zrObjectFactory( \"Import\", ") +
                                  "\"DirectShow\", \"\", \"C:\\\\clips\\\\interview.avi\" );\n" +
                                  " zrSetObjectMarkIn( a, \"" + cut.in + "\" );\n" +
                                  "zrSetObjectMarkOut( a, \"" + cut.out + "\" );\n" +
                                  "zrInsertObject( a, 1, \"00:00:04.00\" );\n";
        auto timeline = makeTimeline();
        ASSERT_TRUE(run(*timeline, block));
        auto* track = static_cast<ZRTrackList*>(timeline->track(1, true));
        ASSERT_EQ(track->count(), 1u);
        auto* standIn = static_cast<ZRObject*>(static_cast<IZRObject*>(track->first()));
        ASSERT_NE(standIn->original(), nullptr);
        EXPECT_STREQ(standIn->markIn()->toText(), cut.in);
        EXPECT_STREQ(standIn->markOut()->toText(), cut.out);
        EXPECT_STREQ(standIn->duration()->toText(), cut.length);
        EXPECT_STREQ(standIn->startPos()->toText(), "00:00:04.00");

        const std::string path = tempPath("cut.zrs");
        ASSERT_TRUE(timeline->saveProject(path.c_str()));
        const std::string saved = readFile(path);
        EXPECT_NE(saved.find(std::string(" zrSetObjectMarkIn( object1, \"") + cut.in + "\" );\r\n" +
                             "zrSetObjectMarkOut( object1, \"" + cut.out + "\" );"),
                  std::string::npos)
            << saved;
        auto again = makeTimeline();
        ASSERT_TRUE(again->runScriptFile(path.c_str(), true));
        EXPECT_EQ(dump(*again), dump(*timeline));
    }
}

// A video effect whose module is not installed is kept, named after its module, as an effect
// that draws nothing: the host is told, and a save writes it as it was, cuts included.
TEST_F(Project, AMissingEffectIsKeptAndSavedAsItWas) {
    auto timeline = makeTimeline();
    ASSERT_TRUE(run(*timeline, R"zrs(
integer a = zrObjectFactory( "Solid Color", "RGB(1,2,3)", "", "" );
zrSetObjectMarkOut( a, "00:00:10.00" );
integer e = zrEffectFactory( "Video Effect", "Colour", "Amber Haze" );
zrAddEffect( a, e );
zrSetEffectMarkIn( e, "00:00:02.00" );
zrSetEffectMarkOut( e, "00:00:07.00" );
zrInsertObject( a, 1, "00:00:00.00" );
)zrs"));
    EXPECT_EQ(hostRecord().events,
              (std::vector<std::pair<int, std::string>>{{5003, "Amber Haze"}}));
    auto* track = static_cast<ZRTrackList*>(timeline->track(1, true));
    auto* clip = static_cast<ZRObject*>(static_cast<IZRObject*>(track->first()));
    ASSERT_NE(clip->effects(), nullptr);
    ASSERT_EQ(clip->effects()->count(), 1u);
    auto* effect = static_cast<ZRModuleEffect*>(clip->effects()->first());
    EXPECT_TRUE(effect->isStandIn());
    EXPECT_TRUE(effect->hasVideo()) << "the effects after it still run";
    EXPECT_STREQ(effect->name(), "Amber Haze");
    EXPECT_STREQ(effect->markIn()->toText(), "00:00:02.00");
    EXPECT_STREQ(effect->duration()->toText(), "00:00:05.00");

    const std::string path = tempPath("haze.zrs");
    ASSERT_TRUE(timeline->saveProject(path.c_str()));
    const std::string saved = readFile(path);
    EXPECT_NE(saved.find("=zrEffectFactory( \"Video Effect\", \"Colour\", \"Amber Haze\" );\r\n"
                         "zrAddEffect( object1, effect1 );\r\n"
                         "zrSetEffectMarkIn( effect1, \"00:00:02.00\" ); \r\n"
                         "zrSetEffectMarkOut( effect1, \"00:00:07.00\" );"),
              std::string::npos)
        << saved;
    // A copy of the clip keeps it too.
    IZRObject* copy = timeline->duplicateObject(clip);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->effectList(), nullptr);
    EXPECT_TRUE(static_cast<ZRModuleEffect*>(copy->effectList()->first())->isStandIn());
    timeline->destroyObject(copy);

    auto again = makeTimeline();
    ASSERT_TRUE(again->runScriptFile(path.c_str(), true));
    EXPECT_EQ(dump(*again), dump(*timeline));
}

// Whatever a project file holds, loading it fails cleanly or builds a consistent timeline that
// saves and loads again.
TEST_F(Project, HostileAndTruncatedFiles) {
    const std::string whole = savedBuild();
    ASSERT_FALSE(whole.empty());

    auto timeline = makeTimeline();
    const std::string cut = tempPath("cut.zrs");
    for (size_t at = whole.find('\n'); at != std::string::npos; at = whole.find('\n', at + 1)) {
        writeFile(cut, whole.substr(0, at - 5));
        timeline->runScriptFile(cut.c_str(), false);
        ASSERT_TRUE(timeline->saveProject(tempPath("resaved.zrs").c_str()));
        ASSERT_TRUE(timeline->runScriptFile(tempPath("resaved.zrs").c_str(), false))
            << ::testing::PrintToString(hostRecord().output);
    }
    const char* const hostile[] = {
        "\x7f\x45LF\x01\x02 binary garbage",
        "zrInsertObject( 77777, 1, \"00:00:00.00\" ); zrAddEffect( -1, 5 );",
        "zrSetObjectMarkIn( 1, \"\" ); zrSetObjectMarkOut( 2147483647, \"99:99:99.99\" );",
        "integer o = zrObjectFactory( \"Solid Color\", \"\", \"\", \"\" );"
        "zrSetObjectMarkOut( o, \"zz:zz:zz.zz\" ); zrInsertObject( o, 0, \"00:00:00.00\" );"
        "zrInsertObject( o, 101, \"00:00:00.00\" ); zrInsertObject( o, 1, \"99:99:99.99\" );",
        "integer big[100000000]; zrClearTimeline();",
        "integer e = zrEffectFactory( \"Mask\", \"\", \"\" ); zrAddEffect( e, e );"
        "zrSetObjectName( e, \"x\" ); zrSetEffectMarkOut( e, \"00:00:01.00\" );",
        "zrSetSetting( \"Framerate\", -1 ); zrSetSetting( \"Framerate\", 0.0 );"
        "zrSetSetting( \"Track Audio Level\", 500, 1 ); zrSetSetting( \"Audio Settings\", 0, 0, 0 "
        ");",
    };
    for (const char* text : hostile) {
        timeline->runScript(std::string(text).data(), false);
        ASSERT_TRUE(timeline->saveProject(tempPath("resaved.zrs").c_str()));
        ASSERT_TRUE(timeline->runScriptFile(tempPath("resaved.zrs").c_str(), false)) << text;
    }
}

// A project of 100,000 objects with their editor data (about 70 MB) saves and opens again
// within the limits of project files (a fifth of them under the address sanitizer, which
// would take minutes over the whole).
TEST_F(Project, LargeProjectSavesAndOpens) {
#ifdef __SANITIZE_ADDRESS__
    constexpr int kObjects = 20000;
#else
    constexpr int kObjects = 100000;
#endif
    const std::string editorData(600, 'e');
    hostRecord().editorData = editorData.c_str();
    auto source = makeTimeline(true);
    // Each of 50 tracks holds a row of one-frame objects.
    ASSERT_TRUE(run(*source, "integer i = 0; while( i < " + std::to_string(kObjects) + R"zrs( ) {
        integer o = zrObjectFactory( "Solid Color", "RGB(1,2,3)", "", "" );
        zrSetObjectMarkOut( o, "00:00:00.01" );
        integer n = i / 50; integer s = n / 30;
        zrInsertObject( o, 1 + i - n * 50, sprintf( "%.2i:%.2i:%.2i.%.2i", s / 3600,
                        s / 60 - s / 3600 * 60, s - s / 60 * 60, n - s * 30 ) );
        i = i + 1; })zrs"))
        << ::testing::PrintToString(hostRecord().output);
    // Its own name, removed at the end: a file left behind would meet the other tests of this
    // process that save and open projects (about 70 MB of it, too).
    const std::string path = tempPath("hundred-thousand-objects.zrs");
    struct Removal {
        const std::string& path;
        ~Removal() { QFile::remove(QString::fromStdString(path)); }
    } removal{path};
    ASSERT_TRUE(source->saveProject(path.c_str())) << ::testing::PrintToString(hostRecord().debug);
    EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), int64_t(kObjects) * 700);
    source.reset();

    hostRecord() = HostRecord{};
    auto timeline = makeTimeline(true);
    ASSERT_TRUE(timeline->runScriptFile(path.c_str(), false))
        << ::testing::PrintToString(hostRecord().output);
    EXPECT_EQ(hostRecord().appConfig.size(), size_t(kObjects));
    EXPECT_EQ(hostRecord().appConfig.front(), editorData);
}
