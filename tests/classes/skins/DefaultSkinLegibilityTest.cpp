#include "classes/skins/PSDImage.h"
#include "classes/skins/PSDLayerSet.h"
#include "classes/skins/ZRSkinPreload.h"

#include "tests/support/InkContrast.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QGuiApplication& legibilityApplication() {
    static int argc = 1;
    static char name[] = "test_classes_skins";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

void loadDefaultSkin() {
    legibilityApplication();
    setSkinBaseFolder(QStringLiteral(CLIPSTEAD_BIN_DIR));
    preloadSkins();
}

QRgb fillOf(const char* file, const char* set) {
    QDict<PSDLayer>* layers = preloadedSkinSetLayers(file, set);
    const PSDLayer* fill = layers ? layers->find(QStringLiteral("fill_color")) : nullptr;
    return fill ? fill->image.pixel(0, 0) : 0;
}

// The share of opaque pixels within the circle the icon is drawn in.
double inkInCircle(const QImage& icon) {
    const QPointF centre((icon.width() - 1) / 2.0, (icon.height() - 1) / 2.0);
    const double radius = std::min(icon.width(), icon.height()) * 0.3;
    int inside = 0, ink = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (std::hypot(x - centre.x(), y - centre.y()) <= radius) {
                ++inside;
                ink += qAlpha(icon.pixel(x, y)) > 128;
            }
    return inside ? double(ink) / inside : 0;
}

// One skin file of the default skin as a dialog loads it: its sets and the layers outside them.
struct SkinFile {
    std::unique_ptr<QDict<PSDLayer>> layers;
    std::unique_ptr<QDict<PSDLayerSet>> sets;

    explicit SkinFile(const char* name) {
        loadDefaultSkin();
        const QByteArray path = QByteArray(CLIPSTEAD_BIN_DIR) + "/skins/default/" + name + ".psd";
        layers = LoadPSDImage(path.constData(), kPSDApplyLayerOpacity);
        sets = groupLayersIntoSets(layers.get(), true);
    }
    const PSDLayer* layer(const char* set, const char* name) const {
        PSDLayerSet* s = sets ? sets->find(QLatin1String(set)) : nullptr;
        return s ? s->layers.find(QLatin1String(name)) : nullptr;
    }
    /// The top-left pixel of a layer: a colour swatch's colour, a box's fill.
    QRgb colour(const char* set, const char* name) const {
        const PSDLayer* l = layer(set, name);
        return l && !l->image.isNull() ? l->image.pixel(0, 0) | 0xFF000000u : 0;
    }
};

} // namespace

// The icon views' captions and the titles' pictures are black: the titles browser's ground is
// one black reads on.
TEST(DefaultSkin, TheTitlesBrowserGroundCarriesBlackText) {
    loadDefaultSkin();
    const QRgb ground = fillOf("text_inner_frame", "inner_frame");
    ASSERT_NE(qAlpha(ground), 0);
    EXPECT_GE(inkcontrast::between(ground, qRgb(0, 0, 0)), 7.0);
}

// The globe is drawn in lines: filled, it is a plain disc like no other icon.
TEST(DefaultSkin, TheWebIconsAreGlobesNotDiscs) {
    loadDefaultSkin();
    const struct {
        const char* file;
        const char* set;
        const char* layer;
    } icons[] = {{"profile_dialog_icons", "icons", "web"},
                 {"capture_produce_icons", "icons", "web"}};
    for (const auto& icon : icons) {
        QDict<PSDLayer>* layers = preloadedSkinSetLayers(icon.file, icon.set);
        const PSDLayer* layer = layers ? layers->find(QLatin1String(icon.layer)) : nullptr;
        ASSERT_TRUE(layer) << icon.file;
        EXPECT_LT(inkInCircle(layer->image), 0.8) << icon.file;
    }
}

// The Video CD and DVD tabs (and the profile dialog's icons of the same names) are told apart
// by their pictures: a good share of the pixels that either draws differ between the two.
TEST(DefaultSkin, TheVcdAndDvdIconsDiffer) {
    loadDefaultSkin();
    for (const char* file : {"capture_produce_icons", "profile_dialog_icons"}) {
        QDict<PSDLayer>* layers = preloadedSkinSetLayers(file, "icons");
        const PSDLayer* vcd = layers ? layers->find(QStringLiteral("vcd")) : nullptr;
        const PSDLayer* dvd = layers ? layers->find(QStringLiteral("dvd")) : nullptr;
        ASSERT_TRUE(vcd && dvd) << file;
        ASSERT_EQ(vcd->image.size(), dvd->image.size()) << file;
        int drawn = 0, differ = 0;
        for (int y = 0; y < vcd->image.height(); ++y)
            for (int x = 0; x < vcd->image.width(); ++x) {
                const bool a = qAlpha(vcd->image.pixel(x, y)) > 128;
                const bool b = qAlpha(dvd->image.pixel(x, y)) > 128;
                drawn += a || b;
                differ += a != b;
            }
        ASSERT_GT(drawn, 0) << file;
        EXPECT_GT(double(differ) / drawn, 0.1) << file;
    }
}

// Every labelled state picture of the toggle buttons (the profile dialog's PAL and NTSC, the
// title creator's animation and fade toggles): on, pressed or under the pointer, its caption
// reads on its own ground. Disabled pictures may be dimmer.
TEST(DefaultSkin, ToggleButtonCaptionsReadInEveryState) {
    const struct {
        const char* file;
        const char* set;
    } buttons[] = {{"profiledialog", "PAL"},         {"profiledialog", "NTSC"},
                   {"text_frame_toggle", "animation"}, {"text_frame_toggle", "start"},
                   {"text_frame_toggle", "end"},       {"text_frame_toggle", "fade"},
                   {"text_frame_toggle", "in"},        {"text_frame_toggle", "out"}};
    const char* const states[] = {"normal",        "over",        "pressed",
                                  "toggle_normal", "toggle_over", "toggle_pressed"};
    for (const auto& b : buttons) {
        const SkinFile file(b.file);
        for (const char* state : states) {
            const PSDLayer* l = file.layer(b.set, state);
            ASSERT_TRUE(l && !l->image.isNull()) << b.file << " " << b.set << " " << state;
            // Inside the rounded border, which is no text.
            const QRect inside = l->image.rect().adjusted(2, 2, -2, -2);
            EXPECT_GE(inkcontrast::ofInk(l->image, inside), 4.5)
                << b.file << " " << b.set << " " << state;
        }
    }
}

// Captions whose colour the skin gives per state, against each box they are drawn on: the mode
// buttons (the active one stands on its pressed box, and hovering it keeps that box) and the
// tabs (active and inactive, each under the pointer).
TEST(DefaultSkin, StateColouredCaptionsReadOnTheirBoxes) {
    const struct {
        const char* file;
        const char* colour;
        const char* box;
    } rows[] = {
        {"vesk_modes_standard", "normal", "normal_box"},
        {"vesk_modes_standard", "over", "normal_box"},
        {"vesk_modes_standard", "pressed", "pressed_box"},
        {"vesk_modes_standard", "over", "pressed_box"},
        {"standard_button_box", "over", "normal_box"},
        {"standard_button_box", "over", "pressed_box"},
        {"dialog_standard_button", "over", "pressed_box"},
        {"browser_tabs", "over", "middle_active"},
        {"browser_tabs", "over", "middle_inactive"},
        {"browser_tabs", "inactive", "middle_inactive"},
        {"capture_opt_tabs", "over", "middle_active"},
        {"capture_opt_tabs", "over", "middle_inactive"},
        {"capture_produce_tabs", "over", "middle_active"},
        {"capture_produce_tabs", "over", "middle_inactive"},
        {"text_browse_tab", "over", "middle_active"},
        {"text_browse_tab", "over", "middle_inactive"},
    };
    for (const auto& row : rows) {
        const SkinFile file(row.file);
        const QRgb ink = file.colour("text_colors", row.colour);
        const QRgb ground = file.colour(row.box, "fill_color");
        ASSERT_TRUE(qAlpha(ink) && qAlpha(ground)) << row.file << " " << row.colour;
        EXPECT_GE(inkcontrast::between(ink, ground), 4.5)
            << row.file << ": " << row.colour << " on " << row.box;
    }
}

// The about box's tag line reads on the banner's gradient wherever a stroke of it stands.
TEST(DefaultSkin, TheAboutTagLineReads) {
    const SkinFile file("about");
    const PSDLayer* banner = file.layers ? file.layers->find(QStringLiteral("banner")) : nullptr;
    const PSDLayer* tag = file.layers ? file.layers->find(QStringLiteral("subtitle")) : nullptr;
    ASSERT_TRUE(banner && tag);
    double least = 21;
    int strokes = 0;
    for (int y = 0; y < tag->image.height(); ++y)
        for (int x = 0; x < tag->image.width(); ++x) {
            const QRgb ink = tag->image.pixel(x, y);
            if (qAlpha(ink) < 250) continue;
            const QPoint under = tag->position + QPoint(x, y) - banner->position;
            ASSERT_TRUE(banner->image.rect().contains(under));
            least = std::min(least, inkcontrast::between(ink, banner->image.pixel(under)));
            ++strokes;
        }
    ASSERT_GT(strokes, 0);
    EXPECT_GE(least, 4.5);
}

// Buttons that do different things do not share a picture: the share of their drawn pixels
// (those standing out from the button's own ground) that differ between the two.
TEST(DefaultSkin, ButtonsOfDifferentDeedsLookDifferent) {
    const struct {
        const char* file;
        const char* set;
        const char* otherFile;
        const char* otherSet;
        double least; // the discs share their disc and differ in their labels
    } pairs[] = {
        {"recorder_player_buttons", "PLAY", "recorder_player_buttons", "PLAY_HDD", 0.25},
        {"recorder_player_buttons", "STOP", "recorder_player_buttons", "STOP_HDD", 0.25},
        {"recorder_player_buttons", "RECORD", "recorder_player_buttons", "RECORD_HDD", 0.25},
        {"profiledialog", "VCD", "profiledialog", "SVCD", 0.05},
        {"profiledialog", "VCD", "profiledialog", "DVD", 0.05},
        {"profiledialog", "SVCD", "profiledialog", "DVD", 0.05},
        {"text_confirm_buttons", "disc_button", "text_confirm_buttons", "save", 0.25},
        {"text_confirm_buttons", "reset_button", "browser_icons", "trash", 0.25},
    };
    for (const auto& pair : pairs) {
        const SkinFile a(pair.file), b(pair.otherFile);
        const PSDLayer* one = a.layer(pair.set, "normal");
        const PSDLayer* two = b.layer(pair.otherSet, "normal");
        ASSERT_TRUE(one && two) << pair.set << " " << pair.otherSet;
        const QSize common = one->image.size().boundedTo(two->image.size());
        const QPoint offA((one->image.width() - common.width()) / 2,
                          (one->image.height() - common.height()) / 2);
        const QPoint offB((two->image.width() - common.width()) / 2,
                          (two->image.height() - common.height()) / 2);
        const int groundA = qGray(one->image.pixel(one->image.width() / 2, 2));
        const int groundB = qGray(two->image.pixel(two->image.width() / 2, 2));
        int drawn = 0, differ = 0;
        for (int y = 0; y < common.height(); ++y)
            for (int x = 0; x < common.width(); ++x) {
                const int grayA = qGray(one->image.pixel(offA + QPoint(x, y)));
                const int grayB = qGray(two->image.pixel(offB + QPoint(x, y)));
                const bool inkA = std::abs(grayA - groundA) > 60;
                const bool inkB = std::abs(grayB - groundB) > 60;
                drawn += inkA || inkB;
                differ += inkA != inkB;
            }
        ASSERT_GT(drawn, 0) << pair.set;
        EXPECT_GT(double(differ) / drawn, pair.least) << pair.set << " and " << pair.otherSet;
    }
}
