/*
 * Runs the title editor page: a text box and skin controls that edit a "2D-Text" engine object
 * through its settings, beside a browser of saved titles made here as a sibling widget. m_edited
 * is the object the controls write to: the scratch object for a new title, or a stored title's
 * object after a click or double-click. adjustGUIToObject copies an object into the controls with
 * their signals blocked, and each control's slot writes one setting back and asks for a preview.
 * attachProject must run once with an engine before the controls change anything: it makes the
 * scratch object, position and preview widget, and fills the font list. Item pointers are checked
 * against the browser's list before each use.
 */
#include "browser/ZRBrowserTitlesView.h"

#include "browser/ZRBrowserTitlesBrowser.h"
#include "browser/ZRTextPreview.h"
#include "browser/ZRTitleIconItem.h"
#include "browser/ZRTitleMarkup.h"
#include "browser/ZRTitlePosition.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/ZRComboBox.h"
#include "classes/widgets/ZRFontTag.h"
#include "classes/widgets/ZRLabel.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRTabBar.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "editor/ZRScopedPos.h"
#include "editor/ZRTitleDuration.h"
#include "engine/api/IZRImage.h"
#include "engine/api/IZRObject.h"
#include "engine/api/IZRPos.h"
#include "engine/api/IZRSettings.h"
#include "engine/api/IZRTimeline.h"
#include "views/ZRSBPreview.h"
#include "views/ZRSBPreviewFrame.h"
#include "views/ZRWindowServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextEdit>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// This is the same object setting name the titles browser reads and writes.
constexpr char kMarkupKey[] = "Text Text(U)";
constexpr char kColourKey[] = "Text Background Color";
// The scratch object is created with this markup, and applyTitleDefaults replaces it at once.
constexpr char kInitialMarkup[] =
    "<!Font=Times New Roman!><!Size=32!><!Color=R:0,G:0,B:0!>New Title";
// parseFontTag reads these tags: the first for the captions, the second for the text box.
constexpr char kCaptionFontTag[] = "<name>Small Fonts</name><size>7</size>";
constexpr char kTextFontTag[] = "<name>Arial</name><size>10</size>";
// What a combo box of the skin takes beside its text: the arrow and the margins.
constexpr int kFontBoxArrow = 30;
/// Bytes of one entry of the engine's name tables.
constexpr int kNameRecord = 50;

/// The default markup of each output format (0 DV .. 4 multimedia), format prefix included.
constexpr const char* kProfileMarkups[] = {
    "DV::<!Font=Times New Roman!><!Size=40!><!Color=R:0,G:0,B:0!>New Title",
    "VCD::<!Font=Times New Roman!><!Size=20!><!Color=R:0,G:0,B:0!>New Title",
    "SVCD::<!Font=Times New Roman!><!Size=32!><!Color=R:0,G:0,B:0!>New Title",
    "DVD::<!Font=Times New Roman!><!Size=40!><!Color=R:0,G:0,B:0!>New Title",
    "MULTIMEDIA::<!Font=Times New Roman!><!Size=16!><!Color=R:0,G:0,B:0!>New Title"};

// Null for a null object or for one without a settings interface.
IZRSettings* settingsOf(IZRObject* object) {
    return dynamic_cast<IZRSettings*>(object);
}

// Gives an empty string when there are no settings, the read fails or the engine gives a null
// pointer.
QString markupOf(IZRObject* object) {
    IZRSettings* s = settingsOf(object);
    const char16_t* text = nullptr;
    if (!s || !s->getUnicodeStringSetting(kMarkupKey, &text) || !text) return {};
    return QString::fromUtf16(text);
}

// An object without settings is left unchanged.
void setMarkup(IZRObject* object, const QString& markup) {
    if (IZRSettings* s = settingsOf(object))
        s->setUnicodeStringSetting(kMarkupKey, reinterpret_cast<const char16_t*>(markup.utf16()));
}

/// Milliseconds of a decimal text of seconds, truncated; none for text that is no number.
std::optional<int64_t> millisecondsOf(const QString& text) {
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    // NaN, infinities and values beyond 1e12 seconds are refused. The rest, at most 1e15
    // milliseconds, fit int64_t without overflow.
    if (!ok || !std::isfinite(seconds) || std::fabs(seconds) > 1e12) return std::nullopt;
    // A text of whole milliseconds ("32.3") reads a hair below them in binary
    // (32299.999999999996): those milliseconds it is, which truncating would lose, and with them
    // the frame (at 25, 32.3 s is frame 807.5, so 808).
    const double scaled = seconds * 1000.0;
    const double nearest = std::round(scaled);
    // The tolerance is eight units of rounding error scaled to the value. "1.2345" gives 1234.5,
    // half a millisecond from 1235 and far outside it, so it truncates to 1234.
    const double error = 8 * std::numeric_limits<double>::epsilon() * std::fabs(scaled);
    return int64_t(std::fabs(scaled - nearest) <= error ? nearest : std::trunc(scaled));
}

QString secondsText(int ms) {
    // 1500 gives "1.5" and 1000 gives "1".
    return QString::number(ms * 0.001, 'g', 6);
}

/// A title's length in seconds to the tenth, as the duration box takes it: the frame nearest a
/// typed tenth lies within half a frame of it, so the text typed again gives the same frames.
QString tenthsText(double ms) {
    // 2340 ms gives round(23.4) / 10, which is "2.3", and 2350 ms gives round(23.5) / 10, which is
    // "2.4".
    return QString::number(std::round(ms / 100.0) / 10.0, 'g', 7);
}

/// A still picture of the skin: one layer image at a time.
class SkinPicture : public QWidget {
public:
    using QWidget::QWidget;
    // The widget takes the image's size. A null image keeps the last size and paints nothing; the
    // image is not owned.
    void setImage(const QImage* image) {
        if (image == m_image) return;
        m_image = image;
        if (m_image) setFixedSize(m_image->size());
        update();
    }
    const QImage* image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_image) return;
        QPainter painter(this);
        painter.drawImage(0, 0, *m_image);
    }

private:
    const QImage* m_image = nullptr;
};

// Null when the set or the layer is missing; otherwise the pointer goes into the preloaded layer
// table.
const QImage* skinLayer(const char* file, const char* set, const QString& layer) {
    QDict<PSDLayer>* layers = preloadedSkinSetLayers(file, set);
    PSDLayer* found = layers ? layers->find(layer) : nullptr;
    return found ? &found->image : nullptr;
}

ZRPushButton* imageButton(QWidget* parent, const char* file, const char* set, const char* name) {
    auto* button = new ZRPushButton(parent, preloadedSkinSetLayers(file, set), false, name);
    return button;
}

} // namespace

// The browser gets this page's parent, so the two are siblings, and browseTabBarSelected shows one
// and hides the other. The browser's preview requests go to the same slot as clicks.
ZRBrowserTitlesView::ZRBrowserTitlesView(ZRTabBar* tabBar, QWidget* parent, const char* name)
    : QSBWidget(parent, name), m_tabBar(tabBar) {
    m_frame.setSkin(preloadedSkinSetLayers("text_inner_frame", "bottom_frame"));
    m_browser = new ZRBrowserTitlesBrowser(parent, "TitlesBrowser");
    connect(m_browser, qOverload<ZRIconViewItem*>(&ZRIconView::clicked), this,
            &ZRBrowserTitlesView::browserItemClicked);
    connect(m_browser, qOverload<ZRIconViewItem*>(&ZRIconView::doubleClicked), this,
            &ZRBrowserTitlesView::browserItemDClicked);
    connect(m_browser, &ZRBrowserTitlesBrowser::previewBrowserItem, this,
            &ZRBrowserTitlesView::browserItemClicked);
    connect(m_browser, &ZRBrowserTitlesBrowser::deletingTextObject, this,
            &ZRBrowserTitlesView::slotTextObjectDeleted);
    buildControls();
    m_timer.setInterval(kPreviewInterval);
    // The timer is set up here but started elsewhere; while running it calls preview every
    // kPreviewInterval.
    connect(&m_timer, &QTimer::timeout, this, &ZRBrowserTitlesView::preview);
}

ZRBrowserTitlesView::~ZRBrowserTitlesView() {
    // The timer stops first so no preview runs while members are torn down.
    m_timer.stop();
    if (m_textPreview) {
        // The preview is told to show nothing before it is deleted.
        m_textPreview->present(nullptr, false, QRect(), QRegion());
        delete m_textPreview.data();
    }
    // These engine objects were made through the engine's factory, so they are destroyed through
    // it only when an engine was attached.
    if (m_engine) {
        IZRObjectFactory* factory = m_engine->factory();
        if (m_image) factory->destroyImage(m_image);
        if (m_pos) factory->destroyPos(m_pos);
        if (m_scratch) factory->destroyObject(m_scratch);
    }
}

void ZRBrowserTitlesView::buildControls() {
    const auto tip = [](QWidget* w, const char* text) { w->setToolTip(tr(text)); };
    const auto combo = [&](bool editable, const char* name, QSize size, const char* toolTip,
                           const QStringList& items) {
        // Every combo box shares the skin font tag and refuses duplicate entries.
        auto* box = new ZRComboBox(editable, this, name);
        box->setFontTag();
        box->setFixedSize(size);
        box->setDuplicatesEnabled(false);
        box->addItems(items);
        if (toolTip) tip(box, toolTip);
        return box;
    };
    const QStringList spacings{"0", "2", "5", "8", "10", "20"};

    m_font = combo(false, "text font", QSize(100, 18), "Font", {});
    connect(m_font, &QComboBox::textActivated, this, &ZRBrowserTitlesView::fontChanged);
    m_fontSize = combo(true, "text font size", QSize(40, 18), "Font Size",
                       {"8", "10", "12", "16", "18", "20", "24", "28", "30", "32", "34", "36", "38",
                        "40", "42", "44", "48", "60"});
    // Typed font sizes are limited to 0 through 500.
    m_fontSize->setValidator(new QIntValidator(0, 500, m_fontSize));
    connect(m_fontSize, &QComboBox::textActivated, this, &ZRBrowserTitlesView::fontSizeChanged);

    m_alignment = new QButtonGroup(this);
    const char* alignSets[] = {"align_left", "align_centered", "align_right"};
    const char* alignTips[] = {"Align Multi-Line Titles Left", "Align Multi-Line Titles Center",
                               "Align Multi-Line Titles Right"};
    for (int i = 0; i < 3; ++i) {
        m_align[i] = imageButton(this, "text_align_buttons", alignSets[i], alignSets[i]);
        m_align[i]->setCheckable(true);
        tip(m_align[i], alignTips[i]);
        // The button ids are 1 to 3; alignmentChanged stores id minus 1, so the setting ranges
        // from 0 to 2.
        m_alignment->addButton(m_align[i], i + 1);
    }
    connect(m_alignment, &QButtonGroup::idPressed, this, &ZRBrowserTitlesView::alignmentChanged);

    const auto swatch = [&](const char* name, const char* toolTip) {
        auto* w = new QWidget(this);
        w->setObjectName(QLatin1String(name));
        w->setFixedSize(33, 10);
        w->setAutoFillBackground(true);
        tip(w, toolTip);
        // Swatch clicks are caught in eventFilter, which opens the colour picker.
        w->installEventFilter(this);
        return w;
    };
    m_textSwatch = swatch("text colour", "Font Color");
    m_backgroundSwatch = swatch("background colour", "Background Color");
    showColour(m_textSwatch, m_textColor);
    showColour(m_backgroundSwatch, m_backgroundColor);
    m_fill = new ZRPushButton(tr("Fill"), this, "background toggle");
    m_fill->setCheckable(true);
    m_fill->setFixedSize(33, 14);
    tip(m_fill, "Background On/Off");
    connect(m_fill, &QAbstractButton::toggled, this, &ZRBrowserTitlesView::backgroundColorToggled);

    m_kerning = combo(false, "text kerning", QSize(40, 18), "Add Space Between Letters", spacings);
    connect(m_kerning, &QComboBox::textActivated, this, &ZRBrowserTitlesView::fontKerningChanged);
    m_lineHeight = combo(false, "text height", QSize(40, 18), "Add Space Between Lines", spacings);
    connect(m_lineHeight, &QComboBox::textActivated, this,
            &ZRBrowserTitlesView::fontLineHeightChanged);

    auto* grid = new SkinPicture(this);
    grid->setObjectName(QStringLiteral("position grid"));
    // Grid clicks are caught in eventFilter and choose a position cell.
    grid->installEventFilter(this);
    m_grid = grid;
    auto* screen = new SkinPicture(this);
    screen->setObjectName(QStringLiteral("screen position"));
    screen->installEventFilter(this);
    // The box under the position grid has no caption of its own: its tip says what it chooses.
    tip(screen, "On Screen / Off Screen: where a scrolling title starts or ends");
    m_screen = screen;

    const auto toggle = [&](const char* set, const char* toolTip) {
        ZRPushButton* b = imageButton(this, "text_frame_toggle", set, set);
        b->setCheckable(true);
        tip(b, toolTip);
        return b;
    };
    m_scroll = toggle("animation", "Scroll On/Off");
    m_start = toggle("start", "Set Start Position");
    m_end = toggle("end", "Set End Position");
    m_fade = toggle("fade", "Fade On/Off");
    m_fadeIn = toggle("in", "Fade In On/Off");
    m_fadeOut = toggle("out", "Fade Out On/Off");
    connect(m_scroll, &QAbstractButton::toggled, this, &ZRBrowserTitlesView::animStateToggled);
    connect(m_start, &QAbstractButton::toggled, this, &ZRBrowserTitlesView::animStartToggled);
    connect(m_end, &QAbstractButton::toggled, this, &ZRBrowserTitlesView::animEndToggled);
    connect(m_fade, &QAbstractButton::toggled, this, &ZRBrowserTitlesView::fadeToggled);
    connect(m_fadeIn, &QAbstractButton::toggled, this, &ZRBrowserTitlesView::fadeInToggled);
    connect(m_fadeOut, &QAbstractButton::toggled, this, &ZRBrowserTitlesView::fadeOutToggled);
    // Start begins checked so that exactly one of start and end is on; the slots below keep it
    // that way.
    m_start->setChecked(true);

    m_fadeTime = combo(true, "fade time", QSize(59, 18), "Fade Time (Seconds)",
                       {"1", "2", "3", "4", "5", "10"});
    // The validator limits typing to one decimal; fadeDurationSelected still checks the range
    // itself.
    auto* fadeValidator = new QDoubleValidator(0, 999999, 1, m_fadeTime);
    fadeValidator->setNotation(QDoubleValidator::StandardNotation);
    m_fadeTime->setValidator(fadeValidator);
    connect(m_fadeTime, &QComboBox::textActivated, this,
            qOverload<const QString&>(&ZRBrowserTitlesView::fadeDurationSelected));
    // Return in the edit box applies the typed text through the no-argument overload, which reads
    // currentText.
    if (QLineEdit* edit = m_fadeTime->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this,
                qOverload<>(&ZRBrowserTitlesView::fadeDurationSelected));
    m_duration = combo(true, "duration", QSize(59, 18), "Title Duration (Seconds)",
                       {"1", "2", "3", "5", "10", "20"});
    // Typing is limited to 1000 seconds with one decimal; durationSelected checks kMinDuration and
    // kMaxDuration itself.
    auto* durationValidator = new QDoubleValidator(0, 1000, 1, m_duration);
    durationValidator->setNotation(QDoubleValidator::StandardNotation);
    m_duration->setValidator(durationValidator);
    connect(m_duration, &QComboBox::textActivated, this,
            qOverload<const QString&>(&ZRBrowserTitlesView::durationSelected));
    if (QLineEdit* edit = m_duration->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this,
                qOverload<>(&ZRBrowserTitlesView::durationSelected));

    m_preview = new ZRPushButton(tr("Preview"), this, "preview");
    m_preview->setFixedSize(117, 13);
    tip(m_preview, "Preview Scroll");
    connect(m_preview, &QAbstractButton::clicked, this, &ZRBrowserTitlesView::previewClicked);

    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("title text"));
    const ZRFontTag textFont = parseFontTag(QLatin1String(kTextFontTag));
    m_text->setFont(QFont(textFont.name, textFont.pointSize));
    m_text->setAcceptRichText(false);
    // This text is replaced by the edited object's text once adjustGUIToObject runs.
    m_text->setPlainText(QStringLiteral("Vesk\nBeta 5"));
    connect(m_text, &QTextEdit::textChanged, this, &ZRBrowserTitlesView::textChanged);

    // No file a title is written to could be brought back: nothing reads titles from files. The
    // button stays greyed, and says so, rather than look as if it saved.
    m_saveToDisk = imageButton(this, "text_confirm_buttons", "disc_button", "save to disk");
    tip(m_saveToDisk, "Save title to disk: not available. Save Title keeps the title in the "
                      "titles browser.");
    m_saveToDisk->setEnabled(false);
    connect(m_saveToDisk, &QAbstractButton::clicked, this, &ZRBrowserTitlesView::saveClicked);
    m_reset = imageButton(this, "text_confirm_buttons", "reset_button", "reset");
    tip(m_reset, "Reset Default Settings");
    connect(m_reset, &QAbstractButton::clicked, this, &ZRBrowserTitlesView::resetClicked);
    // Saving to disk and keeping the title are told apart: the title takes the skin's "save"
    // button (a check), the disk keeps the drive.
    m_save = imageButton(this, "text_confirm_buttons", "save", "save title");
    tip(m_save, "Save Title");
    connect(m_save, &QAbstractButton::clicked, this, &ZRBrowserTitlesView::confirmClicked);

    const ZRFontTag captionFont = parseFontTag(QLatin1String(kCaptionFontTag));
    for (const char* caption : {"Color", "Screen Position", "Scroll", "Fade", "Duration"}) {
        auto* label = new ZRLabel(tr(caption), this);
        label->setFont(QFont(captionFont.name, captionFont.pointSize));
        label->adjustSize();
        m_captions << label;
    }

    // These stay disabled until the scroll or fade toggles, or an edited object, turn them on.
    for (QWidget* w : {static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_end),
                       static_cast<QWidget*>(m_fadeIn), static_cast<QWidget*>(m_fadeOut),
                       static_cast<QWidget*>(m_fadeTime), static_cast<QWidget*>(m_preview)})
        w->setEnabled(false);
    // The position pictures are drawn from m_positionName before any object exists.
    updatePositionWidgets();
}

// Maps each Control value to its widget; a value outside the switch gives null.
QWidget* ZRBrowserTitlesView::control(Control which) const {
    switch (which) {
    case FontCombo:
        return m_font;
    case SizeCombo:
        return m_fontSize;
    case KerningCombo:
        return m_kerning;
    case LineCombo:
        return m_lineHeight;
    case FadeTimeCombo:
        return m_fadeTime;
    case DurationCombo:
        return m_duration;
    case AlignLeft:
        return m_align[0];
    case AlignCentre:
        return m_align[1];
    case AlignRight:
        return m_align[2];
    case FillToggle:
        return m_fill;
    case ScrollToggle:
        return m_scroll;
    case StartToggle:
        return m_start;
    case EndToggle:
        return m_end;
    case FadeToggle:
        return m_fade;
    case FadeInToggle:
        return m_fadeIn;
    case FadeOutToggle:
        return m_fadeOut;
    case PreviewButton:
        return m_preview;
    case SaveToDiskButton:
        return m_saveToDisk;
    case ResetButton:
        return m_reset;
    case SaveTitleButton:
        return m_save;
    case TextColourSwatch:
        return m_textSwatch;
    case BackgroundSwatch:
        return m_backgroundSwatch;
    case PositionGrid:
        return m_grid;
    case ScreenPicture:
        return m_screen;
    }
    return nullptr;
}

// Only the text edit's size and the bottom row are fixed; the rest stands in columns below
// the text edit.
void ZRBrowserTitlesView::placeControls() {
    const int w = width(), h = height();
    // The text box fills the width less 13 pixels and the height less the 225 the controls need,
    // never below 0.
    m_text->setGeometry(6, 6, std::max(0, w - 13), std::max(0, h - 225));
    const int y0 = h - 213;
    // The font box shows the usual family names whole (at 100 pixels "Times New Roman" was
    // always cut), as far as the row leaves room beside the size box and the alignment buttons.
    int alignWidth = 0;
    for (ZRPushButton* b : m_align)
        alignWidth += b->width() + 2;
    // The font box gets at least 100 pixels, and beyond that the smaller of what it needs and the
    // room left. For example, with width 300, a 40 pixel size box and three 20 pixel alignment
    // buttons, the room is 300 − 23 − 40 − 6 − 66 = 165.
    const int room = w - 7 - 6 - 4 - m_fontSize->width() - 6 - alignWidth;
    const int need =
        m_font->fontMetrics().horizontalAdvance(QStringLiteral("Times New Roman")) + kFontBoxArrow;
    m_font->setFixedWidth(std::max(100, std::min(need, room)));
    m_font->move(6, y0);
    // The size box sits 5 pixels right of the font box, and the alignment buttons start 7 pixels
    // after it, 2 pixels apart.
    m_fontSize->move(m_font->geometry().right() + 5, y0);
    int x = m_fontSize->geometry().right() + 7;
    for (ZRPushButton* b : m_align) {
        b->move(x, y0);
        x += b->width() + 2;
    }
    QWidget* colourCaption = m_captions[0];
    colourCaption->move(6, y0 + 24);
    m_textSwatch->move(6, y0 + 38);
    m_fill->move(45, y0 + 22);
    m_backgroundSwatch->move(45, y0 + 38);
    m_kerning->move(100, y0 + 28);
    m_lineHeight->move(146, y0 + 28);
    m_captions[1]->move(6, y0 + 56);
    m_grid->move(6, y0 + 70);
    // The screen picture sits 4 pixels below the grid, whatever height the grid's current layer
    // has.
    m_screen->move(6, y0 + 74 + m_grid->height());
    m_captions[2]->move(100, y0 + 56);
    m_scroll->move(100, y0 + 70);
    m_start->move(100, y0 + 88);
    m_end->move(100, y0 + 103);
    m_captions[3]->move(165, y0 + 56);
    m_fade->move(165, y0 + 70);
    m_fadeIn->move(165, y0 + 88);
    m_fadeOut->move(165, y0 + 103);
    m_fadeTime->move(165, y0 + 120);
    m_captions[4]->move(230, y0 + 56);
    m_duration->move(230, y0 + 70);
    m_preview->move(100, y0 + 145);
    // The bottom buttons sit 20 pixels above the bottom edge, left to right with 5 pixel gaps.
    const int bottom = h - 20;
    m_saveToDisk->move(175, bottom);
    m_reset->move(m_saveToDisk->x() + m_saveToDisk->width() + 5, bottom);
    m_save->move(m_reset->x() + m_reset->width() + 5, bottom);
}

void ZRBrowserTitlesView::composeBackground(int x, int y, int w, int h) {
    QSBWidget::composeBackground(x, y, w, h);
    QImage* image = composedImage();
    // The base background is composed first, then the bottom frame is drawn over the requested
    // rectangle, clipped to the widget, in skin root coordinates.
    const QRect r = QRect(x, y, w, h).intersected(rect());
    if (!image || image->isNull() || r.isEmpty()) return;
    m_frame.drawInto(QRegion(r), *image, mapPointToSkinRoot(QPoint(0, 0)));
}

void ZRBrowserTitlesView::attachProject(IZRTimeline* engine) {
    // Only the first engine is taken; later calls, and null ones, are ignored.
    if (!engine || m_engine) return;
    m_engine = engine;
    m_browser->setEngine(engine);
    IZRObjectFactory* factory = engine->factory();
    m_scratch = factory->createObject("2D-Text", "ZR-Engine", nullptr, kInitialMarkup);
    if (IZRSettings* s = settingsOf(m_scratch)) s->setIntSetting("Text AntiAlias", 1);
    m_pos = factory->createPos();
    // Without a preview frame in the application state there is no text preview, and every use
    // below checks for it.
    if (QWidget* frame = appState().previewFrame) {
        m_textPreview = new ZRTextPreview(frame, "TextPreview");
        m_textPreview->hide();
        connect(m_textPreview, &ZRTextPreview::sigPaintPreview, this,
                &ZRBrowserTitlesView::generatePreview);
        // The preview follows the player it covers when the main window lays it out anew.
        if (auto* previewFrame = qobject_cast<ZRSBPreviewFrame*>(frame))
            if ((m_player = previewFrame->preview())) m_player->installEventFilter(this);
    }
    m_edited = m_scratch;
    if (const auto* table =
            static_cast<const char*>(engine->moduleList("Font", "System TT", nullptr, 0))) {
        const QSignalBlocker block(m_font);
        for (const char* entry = table; *entry; entry += kNameRecord) {
            // strnlen stops at the record size, so a name that fills its record without a
            // terminator is still cut at 50 bytes.
            const QString family = QString::fromUtf8(entry, qsizetype(strnlen(entry, kNameRecord)));
            int at = 0;
            // Names are kept in case-insensitive order, and a new name goes after any equal one:
            // inserting "C" into [b, d] gives [b, C, d].
            while (at < m_font->count() &&
                   m_font->itemText(at).compare(family, Qt::CaseInsensitive) <= 0)
                ++at;
            m_font->insertItem(at, family);
        }
    }
    // Defaults are applied after the list is filled, so selectFamily usually finds the family
    // instead of adding it.
    if (m_edited) applyTitleDefaults(m_edited);
    placeTextPreview();
    recreatePreviewImage();
    if (isVisible()) m_browser->loadStoredTitles();
    // When there are saved titles the preview appears at once while the page is visible.
    if (isVisible() && m_browser->count() > 0 && m_textPreview) {
        m_textPreview->show();
        previewWhole();
    }
}

void ZRBrowserTitlesView::setToolButtons(QAbstractButton* newFolder, QAbstractButton* copy,
                                         QAbstractButton* paste, QAbstractButton* remove) {
    // The buttons are kept so showEvent can disable all four, and the browser gets them too.
    m_newFolder = newFolder;
    m_copy = copy;
    m_paste = paste;
    m_remove = remove;
    m_browser->setToolButtons(newFolder, copy, paste, remove);
}

void ZRBrowserTitlesView::applyTitleDefaults(IZRObject* object) {
    IZRSettings* s = settingsOf(object);
    if (!s || !m_engine) return;
    // The format defaults to 3, the DVD entry, when the key is missing; a format outside 0 to 4
    // gives empty markup.
    int format = 3;
    if (QConfig* settings = appState().settings()) {
        settings->setGroup(QStringLiteral("General Settings"));
        if (settings->hasKey(QStringLiteral("ProfileDialogFormat")))
            format = settings->readNumEntry(QStringLiteral("ProfileDialogFormat"), 3);
    }
    const QString profileMarkup = format >= 0 && format < int(std::size(kProfileMarkups))
                                      ? QString::fromLatin1(kProfileMarkups[format])
                                      : QString();
    // The pattern is not anchored, so the first "name::" prefix is stripped: the SVCD entry keeps
    // only its markup.
    static const QRegularExpression prefix(QStringLiteral("\\w*::(.*)"));
    const QRegularExpressionMatch cut = prefix.match(profileMarkup);
    const QString markup = cut.hasMatch() ? cut.captured(1) : profileMarkup;
    setMarkup(object, markup);
    s->setIntSetting("Text Alignment", 1);
    s->setIntSetting("Text Separator Width", 0);
    s->setIntSetting("Text Separator Height", 5);
    s->setIntTripleSetting(kColourKey, 255, 255, 255);
    s->setIntSetting("Text Opaque Background", 0);
    s->setIntSetting("Text StartX Pos", 4);
    s->setIntSetting("Text StartY Pos", 4);
    s->setIntSetting("Text EndX Pos", 4);
    s->setIntSetting("Text EndY Pos", 2);
    s->setIntSetting("Text Movement", 0);
    s->setIntSetting("Overlay Fade In", 0);
    s->setIntSetting("Overlay Fade Out", 0);
    s->setIntSetting("Overlay Fade Time", 1000);
    setTitleDuration(m_engine, object, kDefaultDuration);
    // The family and size come back out of the markup: for the SVCD entry the size is 32. A size
    // of 0 leaves the size box alone.
    static const QRegularExpression fontAndSize(QStringLiteral("Font=([\\w ]+).*Size=([0-9]+)"));
    const QRegularExpressionMatch m = fontAndSize.match(markup);
    if (m.hasMatch()) {
        m_family = m.captured(1);
        selectFamily(m_family);
        const int size = m.captured(2).toInt();
        if (size != 0) {
            m_size = size;
            selectSize(size);
        }
    }
    object->setName("New Title");
}

// A family the list lacks is inserted in order and kept: otherwise the rebuilt markup would
// change the title's font on the next click.
void ZRBrowserTitlesView::selectFamily(const QString& family) {
    if (family.isEmpty()) return;
    const QSignalBlocker block(m_font);
    // The match ignores case, so a family differing only in case selects the existing entry.
    int at = m_font->findText(family, Qt::MatchFixedString);
    if (at < 0) {
        at = 0;
        while (at < m_font->count() &&
               m_font->itemText(at).compare(family, Qt::CaseInsensitive) <= 0)
            ++at;
        m_font->insertItem(at, family);
    }
    m_font->setCurrentIndex(at);
}

void ZRBrowserTitlesView::selectSize(int size) {
    const QSignalBlocker block(m_fontSize);
    const QString text = QString::number(size);
    int at = m_fontSize->findText(text);
    if (at < 0) {
        at = 0;
        // Sizes stay in numeric order: 26 goes in just before 28.
        while (at < m_fontSize->count() && m_fontSize->itemText(at).toInt() <= size)
            ++at;
        m_fontSize->insertItem(at, text);
    }
    m_fontSize->setCurrentIndex(at);
}

void ZRBrowserTitlesView::showColour(QWidget* swatch, const QColor& colour) {
    QPalette palette = swatch->palette();
    // The swatch fills its background from the Window colour, since autoFillBackground was set in
    // buildControls.
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    swatch->update();
}

int ZRBrowserTitlesView::objectInt(const char* key, int fallback) const {
    // The fallback comes back when no object is being edited.
    int value = fallback;
    if (IZRSettings* s = settingsOf(m_edited)) s->getIntSetting(key, &value);
    return value;
}

void ZRBrowserTitlesView::setObjectInt(const char* key, int value) {
    // Nothing is written when no object is being edited.
    if (IZRSettings* s = settingsOf(m_edited)) s->setIntSetting(key, value);
}

int ZRBrowserTitlesView::durationMs() const {
    // The duration is cut to whole milliseconds.
    return int(ZRBrowserTitlesBrowser::durationMs(m_edited));
}

void ZRBrowserTitlesView::setDurationMs(int ms) {
    setTitleDuration(m_engine, m_edited, ms);
}

ZRIconViewItem* ZRBrowserTitlesView::editingItem() const {
    return liveItem(m_editingItem);
}

ZRIconViewItem* ZRBrowserTitlesView::refreshItem() const {
    return liveItem(m_refreshItem);
}

// Item pointers are only used while the titles browser still lists them.
ZRTitleIconItem* ZRBrowserTitlesView::liveItem(ZRTitleIconItem* item) const {
    if (!item) return nullptr;
    // The browser's items are scanned in a straight line, so each check costs one pass over the
    // titles.
    for (ZRIconViewItem* i = m_browser->firstItem(); i; i = i->nextItem())
        if (i == item) return item;
    return nullptr;
}

void ZRBrowserTitlesView::setTextObject(IZRObject*) {}

void ZRBrowserTitlesView::saveClicked() {}

void ZRBrowserTitlesView::adjustGUIToObject(IZRObject* object) {
    if (!object || !settingsOf(object)) return;
    // The helpers below read and write m_edited, so the object stands in as m_edited until the end
    // and the previous value is restored afterwards.
    IZRObject* edited = m_edited;
    m_edited = object;
    {
        // Blocking every control keeps its slot from writing the displayed values back into the
        // object, or renaming it, while they are filled in.
        const QSignalBlocker b1(m_font), b2(m_fontSize), b3(m_kerning), b4(m_lineHeight),
            b5(m_fadeTime), b6(m_duration), b7(m_text), b8(m_fill), b9(m_fade), b10(m_fadeIn),
            b11(m_fadeOut), b12(m_start), b13(m_end), b14(m_alignment);
        const QString markup = markupOf(object);
        const QString family = titlemarkup::family(markup);
        // A markup without a family keeps the current family and m_family.
        if (!family.isNull()) {
            m_family = family;
            selectFamily(family);
        }
        bool ok = false;
        const int size = titlemarkup::sizeText(markup).toInt(&ok);
        if (ok) {
            m_size = size;
            selectSize(size);
        }
        const QColor colour = titlemarkup::colour(markup);
        if (colour.isValid()) {
            m_textColor = colour;
            showColour(m_textSwatch, colour);
        }
        m_text->setPlainText(titlemarkup::editText(markup));
        m_letterSpacing = objectInt("Text Separator Width");
        // A spacing that is not in the list leaves the box showing its previous entry, though
        // m_letterSpacing takes the object's value.
        if (int at = m_kerning->findText(QString::number(m_letterSpacing)); at >= 0)
            m_kerning->setCurrentIndex(at);
        m_lineSpacing = objectInt("Text Separator Height");
        if (int at = m_lineHeight->findText(QString::number(m_lineSpacing)); at >= 0)
            m_lineHeight->setCurrentIndex(at);
        // Starting at white means a failed read that leaves the values untouched shows a white
        // background.
        int r = 255, g = 255, b = 255;
        settingsOf(object)->getIntTripleSetting(kColourKey, &r, &g, &b);
        m_backgroundColor =
            QColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        showColour(m_backgroundSwatch, m_backgroundColor);
        // The alignment is clamped to 0 through 2, so out-of-range values check the nearest
        // button.
        m_align[std::clamp(objectInt("Text Alignment", 1), 0, 2)]->setChecked(true);
        m_fill->setChecked(objectInt("Text Opaque Background") != 0);
        const bool in = objectInt("Overlay Fade In") != 0;
        const bool out = objectInt("Overlay Fade Out") != 0;
        m_fadeIn->setChecked(in);
        m_fadeOut->setChecked(out);
        // Fade counts as on when either side is on, and its sub-controls are enabled to match.
        m_fade->setChecked(in || out);
        for (QWidget* w : {static_cast<QWidget*>(m_fadeIn), static_cast<QWidget*>(m_fadeOut),
                           static_cast<QWidget*>(m_fadeTime)})
            w->setEnabled(in || out);
        // The fade time is shown in seconds: 1500 ms appears as "1.5".
        m_fadeTime->setEditText(secondsText(objectInt("Overlay Fade Time", 1000)));
        m_duration->setEditText(tenthsText(durationMs()));
    }
    // The scroll toggle's own slot refreshes the movement controls and positions, also when
    // the state stays the same.
    const bool moving = objectInt("Text Movement") != 0;
    if (m_scroll->isChecked() != moving)
        m_scroll->setChecked(moving);
    else
        animStateToggled(moving);
    m_edited = edited;
}

void ZRBrowserTitlesView::updateTextMarkup() {
    // The markup is rebuilt wholly from m_family, m_size, m_textColor and the text box. Callers
    // therefore run adjustGUIToObject first so these match the object.
    if (!m_edited) return;
    setMarkup(m_edited, titlemarkup::build(m_family, m_size, m_textColor, m_text->toPlainText()));
}

void ZRBrowserTitlesView::alignmentChanged(int id) {
    // Button ids 1 to 3 become settings 0 to 2.
    setObjectInt("Text Alignment", id - 1);
    previewWhole();
}

void ZRBrowserTitlesView::fontChanged(const QString& family) {
    m_family = family;
    updateTextMarkup();
    previewWhole();
}

void ZRBrowserTitlesView::fontSizeChanged(const QString& text) {
    bool ok = false;
    const int size = text.toInt(&ok);
    // Non-numeric size text keeps the previous size, but the markup is still rebuilt.
    if (ok) m_size = size;
    updateTextMarkup();
    previewWhole();
}

void ZRBrowserTitlesView::fontKerningChanged(const QString& text) {
    // Non-numeric spacing text reads as 0.
    m_letterSpacing = text.toInt();
    setObjectInt("Text Separator Width", m_letterSpacing);
    updateTextMarkup();
    previewWhole();
}

void ZRBrowserTitlesView::fontLineHeightChanged(const QString& text) {
    m_lineSpacing = text.toInt();
    setObjectInt("Text Separator Height", m_lineSpacing);
    updateTextMarkup();
    previewWhole();
}

void ZRBrowserTitlesView::foregroundColorToggled(bool) {
    previewWhole();
}

void ZRBrowserTitlesView::backgroundColorToggled(bool on) {
    setObjectInt("Text Opaque Background", on ? 1 : 0);
    // The colour is written only when the fill is turned on; turning it off keeps the stored
    // colour for next time.
    if (on)
        if (IZRSettings* s = settingsOf(m_edited))
            s->setIntTripleSetting(kColourKey, m_backgroundColor.red(), m_backgroundColor.green(),
                                   m_backgroundColor.blue());
    previewWhole();
}

void ZRBrowserTitlesView::textChanged() {
    if (!m_edited) return;
    // Renaming happens on each keystroke, and a title being edited from the browser also gets its
    // label updated live.
    const QString name = titlemarkup::leading(m_text->toPlainText());
    m_edited->setName(name.toUtf8().constData());
    if (ZRTitleIconItem* item = liveItem(m_editingItem)) item->setText(name);
    updateTextMarkup();
    previewWhole();
}

void ZRBrowserTitlesView::animStateToggled(bool on) {
    {
        // Start and end are blocked so their slots do not run while start is forced on.
        const QSignalBlocker b1(m_start), b2(m_end);
        if (!m_start->isChecked()) {
            m_start->setChecked(true);
            m_end->setChecked(false);
        }
    }
    m_start->setEnabled(on);
    m_end->setEnabled(on);
    // Preview is possible while scrolling, or when fade is on with either side checked.
    if (on)
        m_preview->setEnabled(true);
    else
        m_preview->setEnabled(m_fade->isChecked() &&
                              (m_fadeIn->isChecked() || m_fadeOut->isChecked()));
    // The position pictures are redrawn because the off-screen choice counts only while scrolling.
    setObjectInt("Text Movement", on ? 1 : 0);
    updatePositionWidgets();
    previewWhole();
}

void ZRBrowserTitlesView::animStartToggled(bool on) {
    {
        const QSignalBlocker block(m_end);
        // Start and end exclude each other, and unchecking one checks the other, so exactly one
        // stays on.
        if (on)
            m_end->setChecked(false);
        else if (!m_end->isChecked())
            m_end->setChecked(true);
    }
    updatePositionWidgets();
    previewWhole();
}

void ZRBrowserTitlesView::animEndToggled(bool on) {
    {
        const QSignalBlocker block(m_start);
        // This mirrors animStartToggled with the roles of start and end swapped.
        if (on)
            m_start->setChecked(false);
        else if (!m_start->isChecked())
            m_start->setChecked(true);
    }
    updatePositionWidgets();
    previewWhole();
}

void ZRBrowserTitlesView::fadeToggled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(m_fadeIn), static_cast<QWidget*>(m_fadeOut),
                       static_cast<QWidget*>(m_fadeTime)})
        w->setEnabled(on);
    // Turning fade off writes both sides as 0 but keeps the sub-toggles checked, so turning it on
    // again restores them.
    setObjectInt("Overlay Fade In", on && m_fadeIn->isChecked() ? 1 : 0);
    setObjectInt("Overlay Fade Out", on && m_fadeOut->isChecked() ? 1 : 0);
    if (on)
        m_preview->setEnabled(m_fadeIn->isChecked() || m_fadeOut->isChecked());
    else
        m_preview->setEnabled(m_scroll->isChecked());
    // Turning fade on may lengthen the title so its fades fit.
    fitDurationToFades();
    previewWhole();
}

void ZRBrowserTitlesView::enablePreviewButton() {
    // With no fade side on and scrolling on, the button is left as it is.
    if (m_fadeIn->isChecked() || m_fadeOut->isChecked())
        m_preview->setEnabled(true);
    else if (!m_scroll->isChecked())
        m_preview->setEnabled(false);
}

void ZRBrowserTitlesView::fadeInToggled(bool on) {
    setObjectInt("Overlay Fade In", on ? 1 : 0);
    enablePreviewButton();
    fitDurationToFades();
    previewWhole();
}

void ZRBrowserTitlesView::fadeOutToggled(bool on) {
    setObjectInt("Overlay Fade Out", on ? 1 : 0);
    enablePreviewButton();
    fitDurationToFades();
    previewWhole();
}

int ZRBrowserTitlesView::fadeMultiple() const {
    // Counts the fade sides that are on, from 0 to 2.
    return (objectInt("Overlay Fade In") != 0 ? 1 : 0) +
           (objectInt("Overlay Fade Out") != 0 ? 1 : 0);
}

void ZRBrowserTitlesView::fitDurationToFades() {
    if (!m_edited) return;
    // Both sides at 3000 ms need 6000 ms. The title is lengthened only when that many frames
    // exceed its own.
    const int64_t need = int64_t(fadeMultiple()) * objectInt("Overlay Fade Time", 1000);
    // Compared in frames: at 29.97 a typed 20 s is 599 frames, 19.987 s, and fades of 20 s fit.
    const IZRPos* markOut = m_edited->markOut();
    // Without a mark-out the comparison is skipped and the duration is always set.
    if (markOut &&
        zrFrameAtMilliseconds(double(need), markOut->framerate()) <= titleFrames(m_edited))
        return;
    QApplication::beep();
    setDurationMs(int(need));
    const QSignalBlocker block(m_duration);
    // The box shows whole seconds by integer division: 6000 shows "6", but 2500 shows "2".
    m_duration->setEditText(QString::number(need / 1000));
}

void ZRBrowserTitlesView::fadeDurationSelected() {
    fadeDurationSelected(m_fadeTime->currentText());
}

void ZRBrowserTitlesView::durationSelected() {
    durationSelected(m_duration->currentText());
}

// A refused entry is taken out of the list only when it is the entry shown: a typed value that
// never became an item leaves the list alone.
static void removeRefused(QComboBox* box, const QString& text) {
    const int at = box->currentIndex();
    if (at >= 0 && box->itemText(at) == text) box->removeItem(at);
}

// A fade time is accepted from 0 up to kMaxFadeTime.
void ZRBrowserTitlesView::fadeDurationSelected(const QString& text) {
    if (!m_edited) return;
    const std::optional<int64_t> ms = millisecondsOf(text);
    if (!ms || *ms < 0 || *ms > kMaxFadeTime) {
        QApplication::beep();
        const QSignalBlocker block(m_fadeTime);
        removeRefused(m_fadeTime, text);
        // A refused entry brings back the object's fade time in whole seconds, with the box
        // blocked so no slot runs again.
        m_fadeTime->setEditText(QString::number(objectInt("Overlay Fade Time", 1000) / 1000));
    } else {
        setObjectInt("Overlay Fade Time", int(*ms));
        // An accepted fade time may lengthen the title through fitDurationToFades.
        fitDurationToFades();
    }
    m_fadeTime->clearFocus();
    previewWhole();
}

void ZRBrowserTitlesView::durationSelected(const QString& text) {
    if (!m_edited) return;
    const std::optional<int64_t> ms = millisecondsOf(text);
    // A duration is accepted from kMinDuration to kMaxDuration; a refusal shows the current
    // duration in whole seconds.
    if (!ms || *ms < kMinDuration || *ms > kMaxDuration) {
        QApplication::beep();
        const QSignalBlocker block(m_duration);
        removeRefused(m_duration, text);
        m_duration->setEditText(QString::number(durationMs() / 1000));
    } else {
        const int k = fadeMultiple();
        const int fadeTime = objectInt("Overlay Fade Time", 1000);
        if (int64_t(k) * fadeTime > *ms) {
            QApplication::beep();
            int fitting = 0;
            // The fade time shrinks in 1000 ms steps until the fades fit. Both fades at 3000 ms
            // with 5000 ms chosen tries 3000, which needs 6000, then 2000, which needs 4000, so
            // the fade time becomes 2000.
            for (int t = fadeTime; t >= 0; t -= 1000) {
                if (int64_t(k) * t <= *ms) {
                    fitting = t;
                    break;
                }
            }
            setObjectInt("Overlay Fade Time", fitting);
            const QSignalBlocker block(m_fadeTime);
            m_fadeTime->setEditText(secondsText(fitting));
        }
        // The duration is set after any fade change, so it always holds the chosen length.
        setDurationMs(int(*ms));
    }
    m_duration->clearFocus();
    previewWhole();
}

void ZRBrowserTitlesView::resetClicked() {
    if (!m_edited) return;
    // The object is reset first, the controls then read it back, and finally the markup is rebuilt
    // from those controls.
    applyTitleDefaults(m_edited);
    adjustGUIToObject(m_edited);
    updateTextMarkup();
    previewWhole();
}

void ZRBrowserTitlesView::startOver() {
    if (!m_scratch) return;
    // An edited stored title keeps what it became; its icon shows it.
    if (ZRTitleIconItem* item = liveItem(m_refreshItem)) m_browser->updateTitleIcon(item);
    m_refreshItem = nullptr;
    m_editingItem = nullptr;
    m_edited = m_scratch;
    // Reset and save were disabled while a stored title was edited, and are enabled again here.
    m_reset->setEnabled(true);
    m_save->setEnabled(true);
    resetClicked();
}

void ZRBrowserTitlesView::confirmClicked() {
    if (!m_edited) return;
    // The browser keeps a copy; the scratch object keeps its edited values until the next reset.
    m_browser->addTitle(m_edited);
    m_edited = m_scratch;
    if (m_tabBar) m_tabBar->setCurrentTab(0);
    // The title is kept: the player shows the project again, as its time code says, until a
    // title of the browser is clicked.
    if (m_textPreview) m_textPreview->hide();
}

void ZRBrowserTitlesView::browseTabBarSelected(int id) {
    // Id 0 is the browse tab and id 1 the editor; m_editorTab keeps a repeated choice from
    // toggling the pages again.
    if (id == 0 && m_editorTab) {
        m_editorTab = false;
        m_browser->show();
        hide();
        // Out of the editor (a title saved, the browse tab chosen) the player shows the project
        // again, as its time code says, until a title of the browser is chosen.
        bool chosen = false;
        for (ZRIconViewItem* item = m_browser->firstItem(); item && !chosen;
             item = item->nextItem())
            chosen = item->isSelected();
        if (m_textPreview && !chosen) m_textPreview->hide();
    } else if (id == 1 && !m_editorTab) {
        m_editorTab = true;
        show();
        m_browser->hide();
    }
}

void ZRBrowserTitlesView::browserItemDClicked(ZRIconViewItem* viewItem) {
    auto* item = dynamic_cast<ZRTitleIconItem*>(viewItem);
    if (!item || !item->object() || !liveItem(item)) return;
    // m_suppressed is set for the length of the switch and the fill of the controls.
    m_suppressed = true;
    m_refreshItem = item;
    if (m_tabBar) m_tabBar->setCurrentTab(1);
    // Showing the page makes the scratch object the edited one; the item is taken up after.
    m_editingItem = item;
    m_edited = item->object();
    // While a stored title is edited, changes go straight into its object, so reset and save are
    // disabled.
    m_reset->setEnabled(false);
    m_save->setEnabled(false);
    adjustGUIToObject(m_edited);
    updateTextMarkup();
    m_suppressed = false;
    previewWhole();
}

void ZRBrowserTitlesView::browserItemClicked(ZRIconViewItem* viewItem) {
    // A null item means nothing is selected, so the preview hides.
    if (!viewItem) {
        if (m_textPreview) m_textPreview->hide();
        return;
    }
    auto* item = dynamic_cast<ZRTitleIconItem*>(viewItem);
    if (!item || !item->object()) return;
    if (m_textPreview && m_textPreview->isHidden()) m_textPreview->show();
    // A single click makes the stored title's object the edited one, so the controls now write to
    // it.
    m_edited = item->object();
    adjustGUIToObject(m_edited);
    updateTextMarkup();
    previewWhole();
}

void ZRBrowserTitlesView::slotTextObjectDeleted(IZRObject* object) {
    if (!object) return;
    // Each item pointer is cleared when its item has already gone or holds the object being
    // deleted.
    const ZRTitleIconItem* refresh = liveItem(m_refreshItem);
    if (!refresh || refresh->object() == object) m_refreshItem = nullptr;
    const ZRTitleIconItem* editing = liveItem(m_editingItem);
    if (!editing || editing->object() == object) m_editingItem = nullptr;
    // When the deleted object was the one being edited, the timer stops and editing falls back to
    // the scratch object, reset to defaults.
    if (object != m_edited) return;
    m_timer.stop();
    m_edited = m_scratch;
    m_editingItem = nullptr;
    if (m_scratch) applyTitleDefaults(m_scratch);
}

void ZRBrowserTitlesView::hideAllPreviews() {
    // Clearing the current item and the selection means no title is previewed.
    m_browser->setCurrentItem(nullptr);
    m_browser->clearSelection();
    if (m_textPreview) m_textPreview->hide();
}

void ZRBrowserTitlesView::updatePositionWidgets() {
    const bool scroll = m_scroll && m_scroll->isChecked();
    if (m_edited) {
        // The end position is read only while scrolling with end chosen; otherwise the start
        // position is read.
        const bool endSide = scroll && m_end->isChecked();
        const int x = objectInt(endSide ? "Text EndX Pos" : "Text StartX Pos", 4);
        const int y = objectInt(endSide ? "Text EndY Pos" : "Text StartY Pos", 4);
        m_positionName = titleposition::name(x, y);
        // Off-screen counts only while scrolling; a still title is always on screen.
        m_onScreen = !(scroll && (titleposition::isOffScreen(x) || titleposition::isOffScreen(y)));
    }
    const bool centre = m_positionName == QLatin1String(titleposition::kCentre);
    // The centre cell's picture also shows on or off screen, through an "_on" or "_off" suffix on
    // its layer name.
    const QString gridLayer =
        centre ? m_positionName + (m_onScreen ? QStringLiteral("_on") : QStringLiteral("_off"))
               : m_positionName;
    static_cast<SkinPicture*>(m_grid)->setImage(skinLayer("text_animator", "animator", gridLayer));
    // The chosen cell is written back, which also brings the object's codes into the form
    // titleposition::codes gives.
    if (m_edited) setObjectTextPosition(m_edited);
    // The screen picture is disabled for the centre or when not scrolling, matching the clicks
    // eventFilter ignores.
    const QString screenLayer = !centre && scroll
                                    ? QLatin1String(m_onScreen ? "on_screen" : "off_screen")
                                    : QLatin1String("disabled");
    static_cast<SkinPicture*>(m_screen)->setImage(
        skinLayer("text_animator", "screenpos", screenLayer));
}

void ZRBrowserTitlesView::setObjectTextPosition(IZRObject* object) {
    IZRSettings* s = settingsOf(object);
    if (!s) return;
    const titleposition::Codes c = titleposition::codes(m_positionName, m_onScreen);
    // The end keys are written whenever the end toggle is checked, and the start keys otherwise.
    const bool end = m_end && m_end->isChecked();
    s->setIntSetting(end ? "Text EndX Pos" : "Text StartX Pos", c.x);
    s->setIntSetting(end ? "Text EndY Pos" : "Text StartY Pos", c.y);
    previewWhole();
}

void ZRBrowserTitlesView::pickTextColour() {
    const QColor chosen = ZRWindowServices::current().chooseColor(this, m_textColor);
    // A cancelled or unchanged choice leaves the markup as it is.
    if (chosen.isValid() && chosen != m_textColor) {
        m_textColor = chosen;
        showColour(m_textSwatch, chosen);
        updateTextMarkup();
    }
    previewWhole();
}

void ZRBrowserTitlesView::pickBackgroundColour() {
    const QColor chosen = ZRWindowServices::current().chooseColor(this, m_backgroundColor);
    // Choosing the same colour while the fill is off still turns the fill on. setChecked then runs
    // backgroundColorToggled, which writes the colour.
    if (chosen.isValid() && (chosen != m_backgroundColor || !m_fill->isChecked())) {
        m_backgroundColor = chosen;
        showColour(m_backgroundSwatch, chosen);
        if (m_fill->isChecked())
            backgroundColorToggled(true);
        else
            m_fill->setChecked(true);
    }
    previewWhole();
}

bool ZRBrowserTitlesView::eventFilter(QObject* watched, QEvent* event) {
    // A move or resize of the player repositions the preview, but its image is rebuilt only when
    // its size changed; the event still goes on to the player.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched == m_player &&
        m_textPreview) {
        const QSize before = m_textPreview->size();
        placeTextPreview();
        if (m_textPreview->size() != before) {
            recreatePreviewImage();
            previewWhole();
        }
        return QSBWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::MouseButtonPress) return QSBWidget::eventFilter(watched, event);
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    // Presses on the swatches, the grid and the screen picture are consumed so they go no further.
    if (watched == m_textSwatch) {
        pickTextColour();
        return true;
    }
    if (watched == m_backgroundSwatch) {
        pickBackgroundColour();
        return true;
    }
    if (watched == m_grid) {
        m_positionName = titleposition::cellAt(at, m_positionName);
        setObjectTextPosition(m_edited);
        updatePositionWidgets();
        return true;
    }
    if (watched == m_screen) {
        // A press left of kScreenSplitX means on screen. Presses are ignored for the centre cell
        // or without scrolling, but still consumed.
        if (m_positionName != QLatin1String(titleposition::kCentre) && m_scroll->isChecked()) {
            m_onScreen = at.x() < titleposition::kScreenSplitX;
            setObjectTextPosition(m_edited);
            updatePositionWidgets();
        }
        return true;
    }
    return QSBWidget::eventFilter(watched, event);
}

void ZRBrowserTitlesView::showEvent(QShowEvent* e) {
    QSBWidget::showEvent(e);
    // Nothing happens before attachProject has made the engine objects and the preview image
    // exists.
    if (!m_engine || !m_image) return;
    // Each show restarts on the scratch object with its current values; it is not reset.
    m_edited = m_scratch;
    m_editingItem = nullptr;
    if (m_edited) {
        adjustGUIToObject(m_edited);
        updateTextMarkup();
        previewWhole();
    }
    if (m_textPreview && m_textPreview->isHidden()) m_textPreview->show();
    m_reset->setEnabled(true);
    m_save->setEnabled(true);
    // All four shared buttons are disabled here, including remove, which the browser enables when
    // it is shown.
    for (QAbstractButton* b : {m_newFolder.data(), m_copy.data(), m_paste.data(), m_remove.data()})
        if (b) b->setEnabled(false);
}

void ZRBrowserTitlesView::hideEvent(QHideEvent* e) {
    // The title last double-clicked gets its icon redrawn when the editor page is left.
    if (ZRTitleIconItem* item = liveItem(m_refreshItem)) m_browser->updateTitleIcon(item);
    m_refreshItem = nullptr;
    QSBWidget::hideEvent(e);
}

void ZRBrowserTitlesView::resizeEvent(QResizeEvent* e) {
    QSBWidget::resizeEvent(e);
    m_frame.setGeometry(rect());
    placeControls();
    placeTextPreview();
    // The preview image follows the new size, and editing falls back to the scratch object.
    recreatePreviewImage();
    if (m_scratch) {
        m_edited = m_scratch;
        m_editingItem = nullptr;
        adjustGUIToObject(m_edited);
    }
}
