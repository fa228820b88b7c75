#include "platform/segments/ZRSegmentList.h"
#include "tests/platform/segments/SegmentFixture.h"
#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using segments::ZRSegmentList;
using namespace segmentfixture;

namespace {

struct ListCase {
    const char* what;
    std::string text;
    std::vector<std::string> names; ///< empty with `fails`
    bool fails = false;
};

TEST(ZRSegmentList, ReadsEntriesAsTheirBareNamesInTheListsFolder) {
    const ListCase cases[] = {
        {"name, size", "OVMP\r\na.mpg; 100\r\nb.mpg; 200", {"a.mpg", "b.mpg"}},
        {"bare name", "OVDV\r\na.avi\r\nb.avi; 7", {"a.avi", "b.avi"}},
        {"magic again", "OVMP\r\na.mpg; 1\r\nOVMP\r\nb.mpg; 2", {"a.mpg", "b.mpg"}},
        {"LF only", "OVMP\na.mpg; 1\nb.mpg; 2\n", {"a.mpg", "b.mpg"}},
        {"paths",
         "OVMP\r\n/elsewhere/a.mpg; 1\r\nC:\\capture\\b.mpg; 2\r\nsub/c.mpg",
         {"a.mpg", "b.mpg", "c.mpg"}},
        {"folders", "OVMP\r\n..\r\n.\r\n../..\r\nsub/\r\n;5\r\nok.mpg", {"ok.mpg"}},
        {"blank lines", "OVMP\r\n\r\n   \r\na.mpg ; 3\r\n\r\n", {"a.mpg"}},
        {"semicolon in the path", "OVMP\r\nx;/y/z.mpg\r\nd;e.mpg", {"x", "d"}},
        {"order kept", "OVMP\r\nz.mpg\r\na.mpg\r\nm.mpg", {"z.mpg", "a.mpg", "m.mpg"}},
        {"magic only", "OVDV", {}},
        {"no magic", "a.mpg; 1\r\nb.mpg; 2", {}, true},
        {"lower-case magic", "ovmp\r\na.mpg", {}, true},
        {"empty", "", {}, true},
    };
    for (const ListCase& c : cases) {
        std::string error;
        const auto list = ZRSegmentList::parse(c.text, "/media/capture", &error);
        ASSERT_EQ(!list, c.fails) << c.what;
        if (!list) {
            EXPECT_FALSE(error.empty()) << c.what;
            continue;
        }
        std::vector<std::string> names;
        for (const auto& entry : list->entries()) {
            names.push_back(entry.name);
            EXPECT_EQ(entry.path, "/media/capture/" + entry.name) << c.what;
        }
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(ZRSegmentList, WritesTheWrittenFormByteForByteAndReadsItBack) {
    const std::string a = folder() + "list_a.avi";
    const std::string b = folder() + "list_b.avi";
    writeText(a, std::string(1234, 'x'));
    writeText(b, "");
    const std::string list = folder() + "written.ovl";
    ASSERT_TRUE(
        ZRSegmentList::writeFile(list, ZRSegmentList::Kind::DV, {a, b, folder() + "missing.avi"}));
    const Bytes bytes = readAll(list);
    const std::string expected = "OVDV\r\nlist_a.avi; 1234\r\nlist_b.avi; 0\r\nmissing.avi; 0";
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

    std::string error;
    const auto read = ZRSegmentList::read(list, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->kind(), ZRSegmentList::Kind::DV);
    ASSERT_EQ(read->entries().size(), 3u);
    // The empty and the missing segment are kept as entries but not played.
    EXPECT_EQ(read->readableSegments(), std::vector<std::string>{a});
}

// Any name a file can have comes back from the list that names it: the plain form where it
// reads back so (byte for byte as before), quoted where it would not.
TEST(ZRSegmentList, EveryFileNameReadsBackAsTheFileItNames) {
    struct NameCase {
        const char* what;
        std::string name;
        std::string written; ///< the entry as the list writes it, before "; <size>"
    };
    const NameCase cases[] = {
        {"plain", "cap01.avi", "cap01.avi"},
        {"blank inside", "my clip01 (2).avi", "my clip01 (2).avi"},
        {"semicolon", "a;b01.avi", "\"a;b01.avi\""},
        {"backslash", "x\\y01.avi", "\"x\\y01.avi\""},
        {"leading blank", " lead01.avi", "\" lead01.avi\""},
        {"trailing blank", "trail.avi ", "\"trail.avi \""},
        {"tab", "\tt01.avi", "\"%09t01.avi\""},
        {"line break", "line\nbreak01.avi", "\"line%0Abreak01.avi\""},
        {"carriage return", "cr\r01.avi", "\"cr%0D01.avi\""},
        {"quotes and percent", "\"q\" 50%01.avi", "\"q\" 50%01.avi"},
        {"a name in quotes", "\"q 50%\"", "\"%22q 50%25%22\""},
        {"quote inside", "q\"01.avi", "q\"01.avi"},
        {"the magic", "OVMP", "\"OVMP\""},
        {"Latin-1 and random bytes",
         "caf\xe9 \xff\xfe\x80"
         "01.avi",
         "caf\xe9 \xff\xfe\x80"
         "01.avi"},
        {"250 bytes", std::string(246, 'n') + ".avi", std::string(246, 'n') + ".avi"},
    };
    std::vector<std::string> paths;
    std::string expected = "OVDV";
    for (const NameCase& c : cases) {
        EXPECT_EQ(ZRSegmentList::entryText(c.name), c.written) << c.what;
        paths.push_back(folder() + c.name);
        writeText(paths.back(), "seg");
        expected += "\r\n" + c.written + "; 3";
    }
    const std::string list = folder() + "names.ovl";
    ASSERT_TRUE(ZRSegmentList::writeFile(list, ZRSegmentList::Kind::DV, paths));
    const Bytes bytes = readAll(list);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    std::string error;
    const auto read = ZRSegmentList::read(list, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->readableSegments(), paths);
    for (const std::string& path : paths)
        std::remove(path.c_str());
}

// Quoted entries as a list may hold them; lines that only look quoted read as they always did.
TEST(ZRSegmentList, QuotedEntriesReadWholeAndNeverLeaveTheFolder) {
    const ListCase cases[] = {
        {"quoted, sized",
         "OVDV\r\n\"a;b01.avi\"; 5\r\n  \"x\\y.avi\"  ",
         {"a;b01.avi", "x\\y.avi"}},
        {"escapes", "OVDV\r\n\"%22%3b%zz%4\"", {"\";%zz%4"}},
        {"folder inside quotes",
         "OVDV\r\n\"../../etc/passwd\"\r\n\"sub/ok.avi\"",
         {"passwd", "ok.avi"}},
        {"nothing named", "OVDV\r\n\"\"\r\n\"..\"\r\n\"%00x\"\r\n\"a/\"", {}},
        {"text after the quotes", "OVDV\r\n\"x\"01.avi; 5", {"\"x\"01.avi"}},
        {"a NUL in a plain name", std::string("OVDV\r\na\0b.avi; 1\r\nok.avi", 24), {"ok.avi"}},
        {"unclosed", "OVDV\r\n\"open.avi; 5\r\n\"", {"\"open.avi", "\""}},
    };
    for (const ListCase& c : cases) {
        std::string error;
        const auto list = ZRSegmentList::parse(c.text, "/media/capture", &error);
        ASSERT_TRUE(list) << c.what;
        std::vector<std::string> names;
        for (const auto& entry : list->entries()) {
            names.push_back(entry.name);
            EXPECT_EQ(entry.path, "/media/capture/" + entry.name) << c.what;
        }
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// A DV render to a list replaces only what the list names under a segment name of its own, and
// only regular files: what it asks the user about and what it writes over are the same.
TEST(ZRSegmentList, ADvRenderReplacesTheListsSegmentsUnderItsOwnNames) {
    const std::string dir = folder() + "dvstake/";
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    const std::vector<std::string> names = {
        "hol01.avi",  "hol02 (3).avi", "hol123.avi", "hol1.avi",  "hol01.mpg",     "hol0a.avi",
        "hola01.avi", "hol01 ().avi",  "gone01.avi", "hol03.avi", "hol04 (x).avi", "other.avi"};
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        paths.push_back(dir + name);
        if (name != "gone01.avi" && name != "hol03.avi") writeText(paths.back(), "x");
    }
    ASSERT_EQ(::symlink((dir + "other.avi").c_str(), (dir + "hol03.avi").c_str()), 0);
    ASSERT_TRUE(ZRSegmentList::writeFile(dir + "hol.ovl", ZRSegmentList::Kind::DV, paths));
    std::vector<std::string> replaced;
    for (const ZRSegmentList::Entry& entry : ZRSegmentList::replacedByDvRender(dir + "hol.ovl"))
        replaced.push_back(entry.name);
    EXPECT_EQ(replaced, (std::vector<std::string>{"hol01.avi", "hol02 (3).avi", "hol123.avi"}));
    EXPECT_EQ(ZRSegmentList::dvSegmentStem(dir + "hol.ovl"), dir + "hol");
    EXPECT_EQ(ZRSegmentList::dvSegmentStem("/a.b/hol"), "/a.b/hol");

    // Not a DV list: nothing.
    ASSERT_TRUE(ZRSegmentList::writeFile(dir + "hol.ovl", ZRSegmentList::Kind::Mpeg, paths));
    EXPECT_TRUE(ZRSegmentList::replacedByDvRender(dir + "hol.ovl").empty());
    EXPECT_TRUE(ZRSegmentList::replacedByDvRender(dir + "none.ovl").empty());
}

TEST(ZRSegmentList, ARewriteThatFailsMidwayKeepsTheOldList) {
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i)
        paths.push_back(folder() + "a_rather_long_segment_name_" + std::to_string(i) + ".mpg");
    const std::string list = folder() + "kept.mvl";
    const std::string old = "OVMP\r\nold.mpg; 5";
    writeText(list, old);
    // Room for a little of the new list only.
    EXPECT_TRUE(testsupport::onFullDisk(
        1024, [&] { return !ZRSegmentList::rewrite(list, ZRSegmentList::Kind::Mpeg, paths); }));
    const Bytes after = readAll(list);
    EXPECT_EQ(std::string(after.begin(), after.end()), old);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(list + ".part")));
    // With room, it is replaced.
    ASSERT_TRUE(ZRSegmentList::rewrite(list, ZRSegmentList::Kind::Mpeg, {paths[0]}));
    const Bytes now = readAll(list);
    EXPECT_EQ(std::string(now.begin(), now.end()), "OVMP\r\na_rather_long_segment_name_0.mpg; 0");
}

TEST(ZRSegmentList, ReadingFailsClearlyOnWhatIsNoList) {
    std::string error;
    EXPECT_FALSE(ZRSegmentList::read(folder() + "nowhere.mvl", &error));
    EXPECT_NE(error.find("nowhere.mvl"), std::string::npos);
    error.clear();
    EXPECT_FALSE(ZRSegmentList::read(folder(), &error)) << "a folder is no list";
    EXPECT_FALSE(error.empty());
}

} // namespace
