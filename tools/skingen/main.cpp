// skingen: draws the default skin from its descriptions and writes one layered PSD per
// description.
//
//   skingen <output folder> [--png <folder>] <description.json>...
//
// A description names the document's layer sets and the layers outside them; set kinds
// (button, box, three, colors) expand into the layers widgets look up, explicit layers are drawn
// from operations (SkinDrawing.h). "palette.json" among the inputs supplies the colour names.
// A description with "format": "bmp" is written as one flat 24-bit bitmap of its composite
// instead of a PSD.

#include "tools/psdwriter/PSDWriter.h"
#include "tools/skingen/SkinDrawing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>

// Declared here so that Generator::build, inside the anonymous namespace, can call it; it is
// defined after that namespace closes.
QImage layerSheet(const QSize& canvas, const std::vector<PSDWriteLayer>& layers);

namespace {

// A list of one draw operation (a braced list of one array would copy the array instead).
QJsonArray one(const QJsonArray& op) {
    QJsonArray ops;
    ops.append(op);
    return ops;
}

// Description errors end the run: the build must not go on with a half-drawn skin.
[[noreturn]] void stop(const QString& text) {
    std::fprintf(stderr, "skingen: %s\n", qPrintable(text));
    // Exit status 1 marks a description or file error, apart from the usage error, which main
    // reports with status 2.
    std::exit(1);
}

// Turns one parsed description at a time into a flat list of PSD layers. m_where holds the
// description name, or "description/set" while a set is drawn, so every failure names where it
// happened. The palette is held by reference and must outlive the generator; main keeps both in
// the same block.
class Generator {
public:
    explicit Generator(const SkinPalette& palette) : m_palette(palette) {}

    /// The PSD of a description; `composite`, when given, receives a review sheet of it.
    QByteArray build(const QJsonObject& description, QImage* composite);
    /// The flattened picture of a description, opaque.
    QImage flatten(const QJsonObject& description);

private:
    // m_where is set by drawLayers, so a call before any description has been drawn reports an
    // empty location.
    [[noreturn]] void fail(const QString& text) const { stop(m_where + ": " + text); }
    // Any value the palette cannot resolve ends the run, so callers never get a placeholder
    // colour.
    QColor colour(const QJsonValue& v) const {
        bool ok = true;
        const QColor c = m_palette.colour(v, &ok);
        if (!ok) fail("bad colour " + v.toVariant().toString());
        return c;
    }
    // A missing or short array yields zeros, because out-of-range entries are undefined JSON
    // values and read as 0; a set without "size" gets QSize(0, 0).
    static QSize sizeOf(const QJsonValue& v) {
        const QJsonArray a = v.toArray();
        return QSize(a.at(0).toInt(), a.at(1).toInt());
    }
    static QPoint pointOf(const QJsonValue& v) {
        const QJsonArray a = v.toArray();
        return QPoint(a.at(0).toInt(), a.at(1).toInt());
    }
    // Opacity is cast to 8 bits, so values outside 0 to 255 wrap rather than clamp.
    PSDWriteLayer layer(const QString& name, const QPoint& at, const QImage& image,
                        int opacity = 255) const {
        PSDWriteLayer l;
        l.name = name;
        l.position = at;
        l.image = image;
        l.opacity = uint8_t(opacity);
        return l;
    }

    std::vector<PSDWriteLayer> explicitLayers(const QJsonArray& list, const QPoint& origin);
    std::vector<PSDWriteLayer> button(const QJsonObject& set, const QPoint& at);
    std::vector<PSDWriteLayer> box(const QJsonObject& set, const QPoint& at);
    std::vector<PSDWriteLayer> three(const QJsonObject& set, const QPoint& at);
    std::vector<PSDWriteLayer> colours(const QJsonObject& set, const QPoint& at);
    /// Every layer of a description, in file order, and the canvas they lie on.
    std::vector<PSDWriteLayer> drawLayers(const QJsonObject& description, QSize* canvas);
    std::vector<PSDWriteLayer> glyphs(const QJsonObject& spec);
    void scrollBar(const QJsonObject& spec, std::vector<PSDWriteLayer>* out, int* nextId);
    QImage boxImage(const QSize& size, const QJsonObject& style);
    std::vector<PSDWriteLayer> slice(const QImage& full, const QPoint& at, int corner,
                                     const QString& prefix, bool fillColour, const QColor& fill,
                                     int band = 0);

    const SkinPalette& m_palette;
    QString m_where;
};

// Each entry needs a rect [x, y, w, h] relative to origin. For example, origin (100, 20) and rect
// [2, 3, 10, 8] give a 10x8 layer at (102, 23), drawn from the entry's "draw" operations.
std::vector<PSDWriteLayer> Generator::explicitLayers(const QJsonArray& list, const QPoint& origin) {
    std::vector<PSDWriteLayer> out;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        const QJsonArray r = o["rect"].toArray();
        if (r.size() != 4) fail("layer " + o["name"].toString() + " needs a rect");
        const QRect rect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
        QString error;
        const QImage image = drawLayer(rect.size(), o["draw"].toArray(), m_palette, &error);
        // A null image is accepted only for an empty rect, so a zero-size layer passes through
        // with no pixels; drawLayers and layerSheet skip such layers.
        if (image.isNull() && !rect.isEmpty()) fail(o["name"].toString() + ": " + error);
        out.push_back(
            layer(o["name"].toString(), origin + rect.topLeft(), image, o["opacity"].toInt(255)));
    }
    return out;
}

// A state button: one full-size image per state, the icon or label baked in (shifted one
// pixel while pressed), the disabled state dimmed.
std::vector<PSDWriteLayer> Generator::button(const QJsonObject& set, const QPoint& at) {
    const QSize size = sizeOf(set["size"]);
    QStringList states{"normal", "over", "pressed", "disabled"};
    // A "states" list replaces the four defaults entirely rather than adding to them.
    if (set.contains("states")) {
        states.clear();
        for (const QJsonValue& s : set["states"].toArray())
            states << s.toString();
    }
    // The toggle states are appended after whatever list was chosen, so a custom list plus
    // "toggle" yields both.
    if (set["toggle"].toBool())
        states << "toggle_normal"
               << "toggle_over"
               << "toggle_pressed"
               << "pressed_disabled";
    const double radius = set["radius"].toDouble(3);
    const QString icon = set["icon"].toString();
    const QString label = set["label"].toString();
    std::vector<PSDWriteLayer> out;
    for (const QString& state : states) {
        // "on" counts as pressed and "off" as disabled. The two toggle-on states count as pressed
        // for colour but keep their face unshifted. "pressed_disabled" is both pressed and
        // disabled, and disabled wins in the base and ink choices.
        const bool pressed = state.contains("pressed") || state == "toggle_normal" ||
                             state == "toggle_over" || state == "on";
        const bool disabled = state.contains("disabled") || state == "off";
        const bool over = state.contains("over");
        // The checks run in order: flat, disabled, toggled on, pressed, over, then plain. So
        // "toggle_over" gets "$toggle_on_over", while "toggle_pressed" falls through to
        // "$button_pressed".
        const QString base = set["flat"].toBool() ? "$transparent"
                             : disabled           ? "$button_disabled"
                             : state == "toggle_normal" || state == "toggle_over"
                                 ? (over ? "$toggle_on_over" : "$toggle_on")
                             : pressed ? "$button_pressed"
                             : over    ? "$button_over"
                                       : "$button";
        const QJsonArray ops = one({"round", radius, base, disabled ? "$edge" : "$edge_light"});
        // Only flat buttons change ink on hover or press; framed buttons keep "$text" unless
        // disabled.
        const QString ink = disabled                                    ? "$text_disabled"
                            : set["flat"].toBool() && (pressed || over) ? "$accent"
                                                                        : "$text";
        QImage image;
        QString error;
        image = drawLayer(size, ops, m_palette, &error);
        if (image.isNull()) fail(error);
        if (!icon.isEmpty() || !label.isEmpty()) {
            // An icon wins when both icon and label are given. The icon size defaults to the
            // smaller side minus 4, so a 20x16 button gets a 12-pixel icon.
            const QJsonArray faceOps = one(
                icon.isEmpty() ? QJsonArray{"text", label, ink, set["text_size"].toDouble(10), true}
                               : QJsonArray{"icon", icon, ink,
                                            set["icon_size"].toDouble(
                                                std::min(size.width(), size.height()) - 4)});
            const QImage face = drawLayer(size, faceOps, m_palette, &error);
            if (face.isNull()) fail(error);
            QPainter p(&image);
            // Every state containing "pressed" and not starting with "toggle" is shifted,
            // including "pressed_disabled"; "toggle_pressed" is not.
            p.drawImage(pressed && !state.startsWith("toggle") ? QPoint(1, 1) : QPoint(0, 0), face);
        }
        // All state layers share the same position, so the states lie on top of each other within
        // the set.
        out.push_back(layer(state, at, image));
    }
    return out;
}

// Paints premultiplied with antialiasing, then converts to plain ARGB32 so that slice and the
// writer see straight alpha.
QImage Generator::boxImage(const QSize& size, const QJsonObject& style) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = style["radius"].toDouble(3);
    if (style["style"].toString() == "shadow") {
        // A soft drop shadow: rings of growing opacity towards the inside, the middle clear.
        const int depth = style["corner"].toInt(8);
        const QColor c = colour(style["fill"].toString("$shadow"));
        for (int i = 0; i < depth; ++i) {
            QColor ring = c;
            ring.setAlphaF(c.alphaF() * (i + 1) / depth);
            QPainterPath path;
            path.addRoundedRect(
                QRectF(i + 0.5, i + 0.5, size.width() - 2 * i - 1, size.height() - 2 * i - 1),
                depth - i, depth - i);
            p.strokePath(path, QPen(ring, 1));
        }
        p.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }
    // An open side runs on past the image, so that box joins the next one without a border
    // or rounded corners there.
    QRectF outline(0.5, 0.5, size.width() - 1, size.height() - 1);
    for (const QJsonValue& side : style["open"].toArray()) {
        if (side.toString() == "left") outline.setLeft(outline.left() - radius - 2);
        if (side.toString() == "right") outline.setRight(outline.right() + radius + 2);
    }
    QPainterPath path;
    path.addRoundedRect(outline, radius, radius);
    p.fillPath(path, colour(style["fill"].toString("$panel")));
    if (style.contains("top")) {
        // A title band of its own colour across the top.
        p.save();
        p.setClipPath(path);
        // The band height is read as a number, 0 if absent or not a number. Clipping to the
        // rounded path keeps the top corners round.
        p.fillRect(QRectF(0, 0, size.width(), style["top"].toDouble()),
                   colour(style["top_fill"].toString("$panel_light")));
        p.restore();
    }
    // No border is drawn unless one is named; there is no default border colour.
    if (!style["border"].toString().isEmpty())
        p.strokePath(path, QPen(colour(style["border"].toString()), 1));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Cuts the box into eight border pieces, each placed where it lies within the box, so that stacked
// together they rebuild it. For a 20x16 box with corner 4, "n" is 12x4 at (4, 0), "w" is 4x8 at
// (0, 4), and the middle is 12x8 at (4, 4).
std::vector<PSDWriteLayer> Generator::slice(const QImage& full, const QPoint& at, int corner,
                                            const QString& prefix, bool fillColour,
                                            const QColor& fill, int band) {
    const int w = full.width(), h = full.height(), c = corner;
    const struct {
        const char* name;
        QRect rect;
    } pieces[] = {
        {"nw", QRect(0, 0, c, c)},
        {"n", QRect(c, 0, w - 2 * c, c)},
        {"ne", QRect(w - c, 0, c, c)},
        {"w", QRect(0, c, c, h - 2 * c)},
        {"e", QRect(w - c, c, c, h - 2 * c)},
        {"sw", QRect(0, h - c, c, c)},
        {"s", QRect(c, h - c, w - 2 * c, c)},
        {"se", QRect(w - c, h - c, c, c)},
    };
    std::vector<PSDWriteLayer> out;
    for (const auto& piece : pieces) {
        // Width and height must both exceed twice the corner, and the corner must be above 0. For
        // example, a 20x16 box with corner 8 leaves "w" 0 pixels tall and ends the run.
        if (piece.rect.isEmpty()) fail("box too small for its corners");
        out.push_back(layer(prefix + piece.name, at + piece.rect.topLeft(), full.copy(piece.rect)));
    }
    const QRect middle(c, c, w - 2 * c, h - 2 * c);
    if (fillColour) {
        // With a band, the swatch marks the bottom rows that the tab bars keep free of text
        // and clicks (the band runs from the swatch's top to the box's bottom).
        const QRect place = band > 0 ? QRect(c, h - band, w - 2 * c, band) : middle;
        QImage swatch(place.size(), QImage::Format_ARGB32);
        // The swatch holds only the fill colour, not pixels from the box; widgets that tile the
        // middle get a flat colour.
        swatch.fill(fill);
        out.push_back(layer(prefix + "fill_color", at + place.topLeft(), swatch));
    } else {
        // Without a colour swatch, the middle's own pixels are copied so that gradients or bands
        // painted there survive.
        out.push_back(layer(prefix + "fill_brush", at + middle.topLeft(), full.copy(middle)));
    }
    return out;
}

// A nine-slice box: corners, edges and the middle as "fill_color" (or "fill_brush").
std::vector<PSDWriteLayer> Generator::box(const QJsonObject& set, const QPoint& at) {
    const QImage full = boxImage(sizeOf(set["size"]), set);
    // Shadow boxes always produce "fill_brush". The fill colour is still resolved, so a bad "fill"
    // fails even when unused. The "corner" key sets both the cut size here and the shadow's ring
    // count in boxImage.
    const bool brush = set["brush"].toBool() || set["style"].toString() == "shadow";
    return slice(full, at, set["corner"].toInt(4), set["prefix"].toString(), !brush,
                 colour(set["fill"].toString("$panel")), set["band"].toInt(0));
}

// A horizontal three-piece bar (caps and a middle to tile).
std::vector<PSDWriteLayer> Generator::three(const QJsonObject& set, const QPoint& at) {
    // Both caps are cap pixels wide and the middle takes the rest. For example, width 30 and cap 4
    // give left 0 to 3, a 22-pixel middle at x 4, and right at x 26.
    const QSize size = sizeOf(set["size"]);
    const QImage full = boxImage(size, set);
    const int cap = set["cap"].toInt(4);
    QStringList names{"left", "middle", "right"};
    if (set.contains("names")) {
        names.clear();
        for (const QJsonValue& n : set["names"].toArray())
            names << n.toString();
    }
    // Custom names must count exactly three, in left, middle, right order.
    if (names.size() != 3) fail("three needs three names");
    return {layer(names[0], at, full.copy(0, 0, cap, size.height())),
            layer(names[1], at + QPoint(cap, 0),
                  full.copy(cap, 0, size.width() - 2 * cap, size.height())),
            layer(names[2], at + QPoint(size.width() - cap, 0),
                  full.copy(size.width() - cap, 0, cap, size.height()))};
}

// Colours for widgets that read a layer's top-left pixel: one small swatch each.
std::vector<PSDWriteLayer> Generator::colours(const QJsonObject& set, const QPoint& at) {
    std::vector<PSDWriteLayer> out;
    const QJsonObject list = set["colors"].toObject();
    int x = 0;
    // Swatches are 4x4 and step 5 pixels to the right, leaving a one-pixel gap. They follow the
    // object's key order, which Qt keeps sorted by key, not file order.
    for (auto it = list.begin(); it != list.end(); ++it, x += 5) {
        QImage swatch(4, 4, QImage::Format_ARGB32);
        swatch.fill(colour(it.value()));
        out.push_back(layer(it.key(), at + QPoint(x, 0), swatch));
    }
    return out;
}

// One layer per character, all at (x, 0): widgets advance their own pen by the glyph widths.
std::vector<PSDWriteLayer> Generator::glyphs(const QJsonObject& spec) {
    // Each option has a default: family "DejaVu Sans", 11-pixel size, the font's own line height,
    // and opaque white ink. "at" is shared by every glyph.
    QFont font(spec["font"].toString("DejaVu Sans"));
    font.setPixelSize(spec["size"].toInt(11));
    font.setBold(spec["bold"].toBool());
    font.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics metrics(font);
    const int height = spec["height"].toInt(metrics.height());
    const QColor ink = colour(spec["color"].toString("#FFFFFFFF"));
    const QPoint at = pointOf(spec["at"]);
    std::vector<PSDWriteLayer> out;
    for (const QChar ch : spec["chars"].toString()) {
        // Width is the character's advance, at least 1, so a zero-advance character still gets a
        // 1-pixel image. Repeated characters produce layers with the same name.
        const int width = std::max(1, metrics.horizontalAdvance(ch));
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(ink);
        // Each character is centred in its own cell, so the ink sits at the same place as in
        // ordinary text only when the advance matches the drawn width.
        p.drawText(QRect(0, 0, width, height), Qt::AlignHCenter | Qt::AlignVCenter, QString(ch));
        p.end();
        out.push_back(layer(QString(ch), at, image.convertToFormat(QImage::Format_ARGB32)));
    }
    return out;
}

// The sets of a scroll-bar skin for both orientations: arrow pairs per state, the slider's
// three pieces per state, the grabber and the trough.
void Generator::scrollBar(const QJsonObject& spec, std::vector<PSDWriteLayer>* out, int* nextId) {
    // The thickness t defaults to 14 and caps are max(3, t / 3), so t 14 gives caps of 4, and a
    // slider of 3 * 4 + 6 = 18 pixels split 4, 10, 4.
    const int t = spec["thickness"].toInt(14);
    const int cap = std::max(3, t / 3);
    const QPoint base = pointOf(spec["at"]);
    QString error;
    // Every operation shares one error string, and any drawing failure ends the run.
    const auto draw = [&](const QSize& s, const QJsonArray& ops) {
        const QImage image = drawLayer(s, ops, m_palette, &error);
        if (image.isNull()) fail(error);
        return image;
    };
    // Horizontal sets are appended before vertical ones. Vertical layers start 4 * (t + 2) pixels
    // below the base, for example 64 for t 14.
    for (const bool horizontal : {true, false}) {
        const QString prefix = horizontal ? "horz_" : "vert_";
        const QPoint origin = base + (horizontal ? QPoint(0, 0) : QPoint(0, 4 * (t + 2)));
        const QSize square(t, t);
        int row = 0;
        for (const char* state : {"normal", "pressed", "disabled"}) {
            const QString fillName = QString(state) == "pressed"    ? "$button_pressed"
                                     : QString(state) == "disabled" ? "$button_disabled"
                                                                    : "$button";
            const QString ink = QString(state) == "disabled" ? "$text_disabled" : "$text";
            const QJsonArray frame{"round", 2, fillName, "$edge_light"};
            // Arrow pairs step t + 2 per state: down the page for horizontal, across for vertical.
            // The "add" arrow sits t + 1 past "sub", leaving a one-pixel gap.
            const QPoint at =
                horizontal ? origin + QPoint(0, row * (t + 2)) : origin + QPoint(row * (t + 2), 0);
            std::vector<PSDWriteLayer> members{
                layer("sub", at,
                      draw(square, {frame, QJsonArray{"icon", horizontal ? "left" : "up", ink}})),
                layer(
                    "add", at + (horizontal ? QPoint(t + 1, 0) : QPoint(0, t + 1)),
                    draw(square, {frame, QJsonArray{"icon", horizontal ? "right" : "down", ink}}))};
            appendLayerSet(out, prefix + state, std::move(members), 255, nextId);
            ++row;
        }
        const QPoint other =
            horizontal ? origin + QPoint(3 * (t + 1), 0) : origin + QPoint(0, 3 * (t + 1));
        // Troughs are 8 pixels long. "fill_disabled" starts t + 10 past the grabber, one pixel
        // after "fill_normal" ends at t + 9.
        const QSize troughSize = horizontal ? QSize(8, t) : QSize(t, 8);
        appendLayerSet(
            out, prefix + "other",
            {layer("grabber", other,
                   draw(QSize(t, t), one({"icon", horizontal ? "grip_h" : "grip_v", "$text_dim"}))),
             layer("fill_normal", other + (horizontal ? QPoint(t + 1, 0) : QPoint(0, t + 1)),
                   draw(troughSize, one({"fill", "$trough"}))),
             layer("fill_disabled", other + (horizontal ? QPoint(t + 10, 0) : QPoint(0, t + 10)),
                   draw(troughSize, one({"fill", "$trough_disabled"})))},
            255, nextId);
        int n = 0;
        for (const char* state : {"normal", "pressed"}) {
            const QString fillName = QString(state) == "pressed" ? "$accent" : "$thumb";
            const int length = 3 * cap + 6;
            QImage full = horizontal
                              ? draw(QSize(length, t), one({"round", 3, fillName, "$edge_light"}))
                              : draw(QSize(t, length), one({"round", 3, fillName, "$edge_light"}));
            // Slider rows follow the three arrow rows, at (3 + n) * (t + 2).
            const QPoint at = horizontal ? origin + QPoint(0, (3 + n) * (t + 2))
                                         : origin + QPoint((3 + n) * (t + 2), 0);
            std::vector<PSDWriteLayer> members;
            const int parts[3][2] = {{0, cap}, {cap, length - 2 * cap}, {length - cap, cap}};
            const char* names[3] = {"first", "middle", "last"};
            for (int i = 0; i < 3; ++i) {
                const QRect r = horizontal ? QRect(parts[i][0], 0, parts[i][1], t)
                                           : QRect(0, parts[i][0], t, parts[i][1]);
                members.push_back(layer(names[i], at + r.topLeft(), full.copy(r)));
            }
            appendLayerSet(out, prefix + "slider_" + state, std::move(members), 255, nextId);
            ++n;
        }
    }
}

// The review sheet is drawn only when a destination is given; main passes one only with --png.
QByteArray Generator::build(const QJsonObject& description, QImage* composite) {
    QSize canvas;
    const std::vector<PSDWriteLayer> layers = drawLayers(description, &canvas);
    const QByteArray psd = writePSD(canvas, layers);
    if (composite) *composite = layerSheet(canvas, layers);
    return psd;
}

// Painting the composite over black and keeping RGB32 drops all transparency from the flat
// picture.
QImage Generator::flatten(const QJsonObject& description) {
    QSize canvas;
    const std::vector<PSDWriteLayer> layers = drawLayers(description, &canvas);
    // Whatever the layers leave uncovered shows black, as in any flat picture.
    QImage flat(canvas, QImage::Format_RGB32);
    flat.fill(Qt::black);
    QPainter p(&flat);
    p.drawImage(0, 0, composePSDLayers(canvas, layers));
    p.end();
    return flat;
}

// Layers come in a fixed order: glyphs, top-level layers, scroll-bar sets, then sets in file
// order. nextId starts at 1 for each description and is shared by the scroll-bar and the sets.
std::vector<PSDWriteLayer> Generator::drawLayers(const QJsonObject& description, QSize* canvas) {
    m_where = description["name"].toString();
    std::vector<PSDWriteLayer> layers;
    int nextId = 1;
    if (description.contains("glyphs"))
        for (PSDWriteLayer& l : glyphs(description["glyphs"].toObject()))
            layers.push_back(l);
    for (PSDWriteLayer& l : explicitLayers(description["layers"].toArray(), QPoint()))
        layers.push_back(l);
    if (description.contains("scrollbar"))
        scrollBar(description["scrollbar"].toObject(), &layers, &nextId);
    for (const QJsonValue& v : description["sets"].toArray()) {
        const QJsonObject set = v.toObject();
        const QString name = set["name"].toString();
        const QString kind = set["kind"].toString();
        const QPoint at = pointOf(set["at"]);
        m_where = description["name"].toString() + "/" + name;
        std::vector<PSDWriteLayer> members;
        // An empty kind is allowed, giving a set made only of its explicit layers. Those are
        // appended after any generated ones, relative to the set's "at".
        if (kind == "button")
            members = button(set, at);
        else if (kind == "box")
            members = box(set, at);
        else if (kind == "three")
            members = three(set, at);
        else if (kind == "colors")
            members = colours(set, at);
        else if (!kind.isEmpty())
            fail("unknown kind " + kind);
        for (PSDWriteLayer& l : explicitLayers(set["layers"].toArray(), at))
            members.push_back(l);
        // A "colors" set with an empty "colors" object and no layers ends up here, for example.
        if (members.empty()) fail("a set needs layers");
        appendLayerSet(&layers, name, std::move(members), uint8_t(set["opacity"].toInt(255)),
                       &nextId);
    }
    m_where = description["name"].toString();
    // A null bounds rectangle is only grown by layers that have pixels. For example, a farthest
    // layer of 8x4 at (40, 10) has right 47 and bottom 13, which gives a 48x14 canvas.
    QRect bounds;
    for (const PSDWriteLayer& l : layers)
        if (!l.image.isNull()) bounds |= QRect(l.position, l.image.size());
    // Negative positions fail even when "canvas" is given. With no layers at all, the null bounds
    // has a right of -1 and passes here, then the 0x0 canvas fails below.
    if (bounds.left() < 0 || bounds.top() < 0) fail("layers left of or above the canvas");
    *canvas = description.contains("canvas") ? sizeOf(description["canvas"])
                                             : QSize(bounds.right() + 1, bounds.bottom() + 1);
    if (canvas->isEmpty()) fail("empty canvas");
    return layers;
}

} // namespace

// A picture for reviewing a skin: the composite, then every layer on its own, one row per set
// (members only), at twice the size, on the program's background colour.
QImage layerSheet(const QSize& canvas, const std::vector<PSDWriteLayer>& layers) {
    // Row 0 collects drawn layers before the first set. Each layer marked opensSet starts a new
    // row and is not drawn itself. Only layers with an image and a negative sectionType are drawn.
    std::vector<std::vector<const PSDWriteLayer*>> rows(1);
    for (const PSDWriteLayer& l : layers) {
        if (l.opensSet) {
            rows.emplace_back();
            continue;
        }
        if (!l.image.isNull() && l.sectionType < 0) rows.back().push_back(&l);
    }
    const QImage composite = composePSDLayers(canvas, layers);
    // Sizes are in sheet units before doubling: an 8-unit gap under the composite, 4 units between
    // layers, and 6 below each row. The final size is doubled and gets an 8-pixel margin on each
    // side.
    int width = composite.width(), height = composite.height() + 8;
    for (const auto& row : rows) {
        int w = 0, h = 0;
        for (const PSDWriteLayer* l : row) {
            w += l->image.width() + 4;
            h = std::max(h, l->image.height());
        }
        width = std::max(width, w);
        height += h + 6;
    }
    QImage sheet(QSize(width, height) * 2 + QSize(16, 16), QImage::Format_ARGB32);
    sheet.fill(QColor(0x1F, 0x20, 0x23));
    QPainter p(&sheet);
    p.translate(8, 8);
    p.scale(2, 2);
    p.drawImage(0, 0, composite);
    int y = composite.height() + 8;
    for (const auto& row : rows) {
        int x = 0, h = 0;
        for (const PSDWriteLayer* l : row) {
            p.drawImage(x, y, l->image);
            x += l->image.width() + 4;
            h = std::max(h, l->image.height());
        }
        // A row with nothing drawn adds no vertical gap while painting.
        y += h + (h ? 6 : 0);
    }
    p.end();
    return sheet;
}

namespace {

// Any unreadable or unparsable file ends the run. A top-level array parses but yields an empty
// object.
QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) stop("cannot read " + path);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (doc.isNull()) stop(path + ": " + error.errorString());
    return doc.object();
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // At least an output folder and one more argument are needed. "--png" is recognised only
    // directly after the output folder.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: skingen <output folder> [--png <folder>] <description>...\n");
        return 2;
    }
    const QString output = args.takeFirst();
    QString pngFolder;
    if (args.size() >= 2 && args.first() == "--png") {
        args.takeFirst();
        pngFolder = args.takeFirst();
    }
    {
        // "transparent" is added first. Each palette.json among the arguments is then read, each
        // value resolved through the palette as built so far before being added under its key.
        SkinPalette palette;
        palette.add("transparent", Qt::transparent);
        for (const QString& path : args) {
            if (QFileInfo(path).fileName() != "palette.json") continue;
            const QJsonObject colours = readJson(path);
            for (auto it = colours.begin(); it != colours.end(); ++it) {
                bool ok = true;
                const QColor c = palette.colour(it.value(), &ok);
                if (!ok) stop("palette: bad colour for " + it.key());
                palette.add(it.key(), c);
            }
        }
        QDir().mkpath(output);
        if (!pngFolder.isEmpty()) QDir().mkpath(pngFolder);
        // One generator serves every description; drawLayers resets its location and ids for each
        // description.
        Generator generator(palette);
        for (const QString& path : args) {
            if (QFileInfo(path).fileName() == "palette.json") continue;
            QJsonObject description = readJson(path);
            // completeBaseName drops only the last suffix, so "tabs.dark.json" becomes
            // "tabs.dark". The name overwrites any "name" in the file and is used for error
            // locations and output names.
            const QString name = QFileInfo(path).completeBaseName();
            description["name"] = name;
            if (description["format"].toString() == "bmp") {
                const QImage flat = generator.flatten(description);
                const QString file = output + "/" + name + ".bmp";
                if (!flat.save(file, "BMP")) stop("cannot write " + file);
                // For a bitmap, the PNG is the flat picture itself, not a review sheet.
                if (!pngFolder.isEmpty()) flat.save(pngFolder + "/" + name + ".png");
                continue;
            }
            QImage composite;
            const QByteArray psd =
                generator.build(description, pngFolder.isEmpty() ? nullptr : &composite);
            QFile out(output + "/" + name + ".psd");
            if (!out.open(QIODevice::WriteOnly) || out.write(psd) != psd.size())
                stop("cannot write " + out.fileName());
            // For a PSD, the PNG is the review sheet built by layerSheet.
            if (!pngFolder.isEmpty()) composite.save(pngFolder + "/" + name + ".png");
        }
    }
    return 0;
}
