/*
 * Builds the modal profile dialog from a layered skin file and keeps the chosen format's frame
 * values. The constant tables map each profile id to its button caption, skin set, frame size per
 * TV standard, sample rate and help text. The constructor sizes and centres the dialog, loads the
 * skin, creates the three exclusive button groups, captions and help text, then selects NTSC and
 * DV. Clicks flow through the group slots into slotSetProfile and slotSelectText, which keep both
 * format groups, the stored values and the text in step. composeBackground paints the skin layers
 * and captions over the base background.
 */
#include "output/ZRProfileDialog.h"

#include "classes/skins/PSDImage.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/text/ZRDefaultTextFont.h"
#include "classes/widgets/ZRFontTag.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinBox.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextEdit>

#include <iterator>

namespace {

// One row per profile id, in the order of the Profile enum; formatOf picks heightNtsc or heightPal
// by standard.
struct ProfileValues {
    const char* bigText; ///< the text button's caption
    const char* element; ///< the icon button's skin set
    int width;
    int heightNtsc;
    int heightPal;
    int sampleRate;
};

// Indexed by profile id: entry 2 is SVCD, so formatOf(2, 1) gives 480 x 480 and formatOf(2, 0)
// gives 480 x 576, both at 44100 Hz.
constexpr ProfileValues kProfiles[ZRProfileDialog::kProfileCount] = {
    {QT_TRANSLATE_NOOP("ZRProfileDialog", "DV"), "DV", 720, 480, 576, 48000},
    {QT_TRANSLATE_NOOP("ZRProfileDialog", "VIDEO CD"), "VCD", 352, 240, 288, 44100},
    {QT_TRANSLATE_NOOP("ZRProfileDialog", "S-VIDEO CD"), "SVCD", 480, 480, 576, 44100},
    {QT_TRANSLATE_NOOP("ZRProfileDialog", "DVD"), "DVD", 720, 480, 576, 44100},
    {QT_TRANSLATE_NOOP("ZRProfileDialog", "MULTIMEDIA"), "WEB", 320, 200, 200, 22050},
};

// Indexed like kProfiles; slotSelectText appends kClosingLine to every entry but Multimedia's.
constexpr const char* kHelpTexts[ZRProfileDialog::kProfileCount] = {
    QT_TRANSLATE_NOOP("ZRProfileDialog",
                      "Use this option when you are capturing from and outputting to a digital "
                      "camcorder. The DV format produces high quality video"),
    QT_TRANSLATE_NOOP("ZRProfileDialog",
                      "Use this option if you want to burn video to a recordable CD to play back "
                      "on a VCD or DVD player. VCDs play back on most DVD players. The VCD format "
                      "is medium quality (MPEG-1) video."),
    QT_TRANSLATE_NOOP("ZRProfileDialog",
                      "Use this option if you want to burn high quality video to a recordable CD "
                      "to play back on a VCD or DVD player. S-VCDs play back on some but not all "
                      "DVD players. The S-VCD format is high quality (MPEG-2) video."),
    QT_TRANSLATE_NOOP("ZRProfileDialog",
                      "Use this option if you want to burn high quality video to a recordable DVD "
                      "disc to play back on a DVD player. Recordable DVDs play back on most DVD "
                      "players. The DVD format is high quality (MPEG-2) video."),
    QT_TRANSLATE_NOOP("ZRProfileDialog",
                      "Use this option if you want to stream video across the Internet."),
};

constexpr const char* kClosingLine = QT_TRANSLATE_NOOP(
    "ZRProfileDialog", "<br><br>You can always change your mind and choose a different format "
                       "later during the Produce step.");

// Format rows start at y 148 and step 29, so row 4 sits at 148 + 4 * 29 = 264, all relative to
// m_origin.
constexpr int kBigX = 13;
constexpr int kFirstY = 148;
constexpr int kRowStep = 29;
constexpr QSize kBigSize{119, 27};
// The icon button sits 131 pixels right of its text button: at x 13 + 131 = 144.
constexpr int kIconOffset = 131;
constexpr QSize kIconSize{33, 27};
// Where the captions and the help text sit on the skin's top band and above the buttons. The
// text box holds the longest help text whole: four lines, the empty one and the closing two.
constexpr QPoint kDescriptionAt{20, 12};
constexpr QPoint kChooseAt{13, 131};
constexpr QRect kTextRect{16, 27, 388, 96};
constexpr int kTextMargin = 2;
// Opaque ARGB, the same grey the help text's palette uses for its text.
constexpr QRgb kCaptionColour = 0xFFE4E5E7;

} // namespace

ZRProfileDialog::ZRProfileDialog(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : ZRDialog(nullptr, parent, name, true, flags | Qt::Dialog) {
    // 1. The content rectangle grown by the shadow box is the dialog; centred over the parent.
    const QSize content(kContentWidth, kContentHeight);
    // With no shadow skin the natural size is empty: the dialog stays at the content size and
    // m_origin stays (0, 0).
    ZRSkinBox shadow(preloadedSkinSetLayers("popup_box", "shadow"));
    QSize outer = content;
    if (!shadow.naturalSize().isEmpty()) {
        shadow.setInnerGeometry(QPoint(0, 0), content);
        outer = shadow.boxRect().size();
        m_origin = shadow.fillRect().topLeft();
    }
    setFixedSize(outer);
    // Centres on the parent's top-level window; without a parent, on the primary screen's
    // available area.
    if (QWidget* over = parent ? parent->window() : nullptr)
        move(over->geometry().center() - rect().center());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // 2. The skin and the buttons' font.
    const QByteArray path =
        (skinBaseFolder() + QStringLiteral("/skins/default/profiledialog.psd")).toLocal8Bit();
    // The layers own the images the buttons draw from, which is why the destructor deletes the
    // buttons first.
    m_layers = LoadPSDImage(path.constData(), kPSDApplyLayerOpacity);
    m_sets = groupLayersIntoSets(m_layers.get(), true);
    applyLayerSetOpacity(m_sets.get(), nullptr);
    // The font tag goes through tr so that a translation can name another font; an empty name or
    // size 0 leaves the button's default.
    const ZRFontTag buttonFont =
        parseFontTag(tr("ZRPushButton::<name>ariblk.ttf</name><size>11</size>"));

    // 3. The groups.
    m_bigGroup = new QButtonGroup(this);
    m_iconGroup = new QButtonGroup(this);
    m_standardGroup = new QButtonGroup(this);
    // Exclusive groups keep one button checked each; the paired format groups are kept in step by
    // the two select slots.
    for (QButtonGroup* group : {m_bigGroup, m_iconGroup, m_standardGroup})
        group->setExclusive(true);
    // idClicked passes the id given in addButton, which is the profile or standard index.
    connect(m_bigGroup, &QButtonGroup::idClicked, this, &ZRProfileDialog::slotBigButtonSelected);
    connect(m_iconGroup, &QButtonGroup::idClicked, this, &ZRProfileDialog::slotIconButtonSelected);
    connect(m_standardGroup, &QButtonGroup::idClicked, this, &ZRProfileDialog::slotSetStandard);

    // 4. The backgrounds ("background", "top_background", "bottom_background") are drawn by
    // composeBackground from the skin's layers.

    // 5. OK at the skin's "OK", the size of its "dummy".
    m_ok = new ZRPushButton(tr("OK"), this, "OK");
    const PSDLayer* okPlace = skinLayer("OK");
    const PSDLayer* okSize = skinLayer("dummy");
    // Without the skin's "dummy" and "OK" layers the button falls back to 84 x 26 at (318, 332) in
    // the content rectangle.
    m_ok->setFixedSize(okSize && !okSize->image.isNull() ? okSize->image.size() : QSize(84, 26));
    m_ok->move(m_origin + (okPlace ? okPlace->position : QPoint(318, 332)));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &ZRDialog::accept);

    // 6. The format buttons: text buttons on the left, icon buttons beside them.
    for (int id = 0; id < kProfileCount; ++id) {
        // Both buttons of a row share this point, the icon shifted right by kIconOffset.
        const QPoint at = m_origin + QPoint(kBigX, kFirstY + id * kRowStep);
        // The standard look's text colours: the fallback ones (grey when checked, dark blue under
        // the mouse) cannot be read on the dark boxes that the white normal caption needs.
        auto* big =
            new ZRPushButton(tr(kProfiles[id].bigText), preloadedSkinSets("standard_button_box"),
                             this, kProfiles[id].bigText);
        big->setCheckable(true);
        if (!buttonFont.name.isEmpty()) big->setCaptionFontName(buttonFont.name);
        if (buttonFont.pointSize > 0) big->setCaptionFontSize(buttonFont.pointSize);
        big->setFixedSize(kBigSize);
        big->move(at);
        m_bigGroup->addButton(big, id);

        // An icon button takes its states from the skin set named by the row's element; without
        // that set it becomes a text button showing the element name.
        PSDLayerSet* set = m_sets ? m_sets->find(QLatin1String(kProfiles[id].element)) : nullptr;
        auto* icon = set ? new ZRPushButton(this, &set->layers, false, kProfiles[id].element)
                         : new ZRPushButton(QLatin1String(kProfiles[id].element), this,
                                            kProfiles[id].element);
        icon->setCheckable(true);
        icon->setFixedSize(kIconSize);
        icon->move(at + QPoint(kIconOffset, 0));
        m_iconGroup->addButton(icon, id);
    }

    // 7. The standard buttons at their skin places.
    const char* const standards[] = {"PAL", "NTSC"};
    // Id 0 is PAL and id 1 NTSC, matching formatOf, which treats only 1 as NTSC.
    for (int id = 0; id < 2; ++id) {
        PSDLayerSet* set = m_sets ? m_sets->find(QLatin1String(standards[id])) : nullptr;
        ZRPushButton* button;
        if (set) {
            button = new ZRPushButton(this, &set->layers, false, standards[id]);
            // A skinned standard button takes its place from its set's origin; the fallback
            // buttons go side by side at x 208 and 308 on the first row.
            button->move(m_origin + QPoint(set->originX, set->originY));
        } else {
            button = new ZRPushButton(QLatin1String(standards[id]), this, standards[id]);
            button->setFixedSize(90, 27);
            button->move(m_origin + QPoint(208 + 100 * id, kFirstY));
        }
        button->setCheckable(true);
        m_standardGroup->addButton(button, id);
    }

    // 8. The captions in the interface font.
    const ZRDefaultTextFont& font = defaultTextFont();
    // The captions are rendered to images here and drawn by composeBackground, not as widgets.
    m_descriptionCaption.setAll(tr("DESCRIPTION"), QColor::fromRgba(kCaptionColour), font.fileName,
                                font.pointSize, 0.0f);
    m_chooseCaption.setAll(tr("CHOOSE PROFILE"), QColor::fromRgba(kCaptionColour), font.fileName,
                           font.pointSize, 0.0f);

    // 9. The help text; a font of Far-East glyphs has no word boundaries to wrap at.
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("help text"));
    m_text->setGeometry(QRect(m_origin + kTextRect.topLeft(), kTextRect.size()));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->document()->setDocumentMargin(kTextMargin);
    const ZRFontTag textFont =
        parseFontTag(tr("QTextEdit::<name>MS Sans Serif</name><size>8</size>"));
    m_text->setFont(QFont(textFont.name, textFont.pointSize, QFont::Normal));
    // The check uses the interface font's file, not the help text's own font.
    if (font.fileName.toUpper() == QLatin1String("MSGOTHIC.TTC"))
        m_text->setWordWrapMode(QTextOption::WrapAnywhere);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, QColor(0x22, 0x23, 0x26));
    palette.setColor(QPalette::Text, QColor(0xE4, 0xE5, 0xE7));
    m_text->setPalette(palette);

    // 10. NTSC, DV and its text.
    slotSetStandard(1);
    // slotSetStandard already recomputed from the default m_profile 0; these calls set DV and its
    // text explicitly.
    slotSetProfile(0);
    slotSelectText(0);
}

// The buttons borrow the skin's layers: they go before the skin does.
ZRProfileDialog::~ZRProfileDialog() {
    // Members are destroyed after this body, so the skin layers the buttons draw from are still
    // alive while the buttons go.
    for (QButtonGroup* group : {m_bigGroup, m_iconGroup, m_standardGroup})
        qDeleteAll(group->buttons());
    delete m_ok;
}

// Null when the skin did not load or has no layer of that name; callers fall back or skip drawing.
const PSDLayer* ZRProfileDialog::skinLayer(const char* name) const {
    return m_layers ? m_layers->find(QLatin1String(name)) : nullptr;
}

// The groups hold the buttons under their profile or standard ids; button() answers null for an
// unknown id.
ZRPushButton* ZRProfileDialog::bigButton(int id) const {
    return static_cast<ZRPushButton*>(m_bigGroup->button(id));
}

ZRPushButton* ZRProfileDialog::iconButton(int id) const {
    return static_cast<ZRPushButton*>(m_iconGroup->button(id));
}

ZRPushButton* ZRProfileDialog::standardButton(int id) const {
    return static_cast<ZRPushButton*>(m_standardGroup->button(id));
}

ZRProfileDialog::Format ZRProfileDialog::formatOf(int profile, int standard) {
    if (profile < 0 || profile >= kProfileCount) return {};
    const ProfileValues& values = kProfiles[profile];
    // Only 1 counts as NTSC: any other standard value gives the PAL height and 25 frames a second.
    const bool ntsc = standard == 1;
    // The project counts in its media's frames: NTSC pictures come 29.97 a second (as the capture
    // paths and the NTSC export profiles count them). At a round 30 every NTSC clip would be
    // longer on the timeline than it is, by a frame every 33 seconds.
    return {values.width, ntsc ? values.heightNtsc : values.heightPal, ntsc ? 29.97 : 25.0,
            values.sampleRate};
}

QString ZRProfileDialog::profileName(int profile) {
    if (profile < 0 || profile >= kProfileCount) return {};
    // Translated at call time, so the name follows the current language.
    return tr(kProfiles[profile].bigText);
}

void ZRProfileDialog::slotSetProfile(int profile) {
    m_profile = profile;
    // The out-of-range index is still stored, so profile() reports it, but the frame values keep
    // their previous contents.
    if (profile < 0 || profile >= kProfileCount) return;
    // Reads m_standard, so slotSetStandard must store the standard before calling this.
    const Format format = formatOf(profile, m_standard);
    m_width = format.width;
    m_height = format.height;
    m_rate = format.frameRate;
    m_sampleRate = format.sampleRate;
    // Checking both groups here lets a programmatic call move both rows' buttons, not only the
    // clicked group.
    for (QButtonGroup* group : {m_bigGroup, m_iconGroup})
        if (QAbstractButton* button = group->button(profile)) button->setChecked(true);
}

void ZRProfileDialog::slotSetStandard(int standard) {
    m_standard = standard;
    if (QAbstractButton* button = m_standardGroup->button(standard)) button->setChecked(true);
    // Recomputes the values for the current profile under the new standard; the text is refreshed
    // with it.
    slotSetProfile(m_profile);
    slotSelectText(m_profile);
}

void ZRProfileDialog::slotBigButtonSelected(int id) {
    // The other group is checked first so that both groups show the same row when the values
    // change.
    if (QAbstractButton* button = m_iconGroup->button(id)) button->setChecked(true);
    slotSetProfile(id);
    slotSelectText(id);
}

void ZRProfileDialog::slotIconButtonSelected(int id) {
    if (QAbstractButton* button = m_bigGroup->button(id)) button->setChecked(true);
    slotSetProfile(id);
    slotSelectText(id);
}

void ZRProfileDialog::slotSelectText(int index) {
    if (index < 0 || index >= kProfileCount) return;
    QString text = tr(kHelpTexts[index]);
    // Multimedia has no Produce-step note appended.
    if (index != Multimedia) text += tr(kClosingLine);
    m_text->setText(text);
    // Set only after the text is shown; an invalid index leaves it unchanged.
    m_textIndex = index;
}

void ZRProfileDialog::drawLayer(QPainter& painter, const char* name) {
    const PSDLayer* layer = skinLayer(name);
    // Layer positions are relative to the content rectangle, so m_origin shifts them past the
    // shadow before mapping into the composed image.
    if (layer && !layer->image.isNull())
        painter.drawImage(mapPointToSkinRoot(m_origin + layer->position), layer->image);
}

void ZRProfileDialog::composeBackground(int x, int y, int w, int h) {
    // The base background is composed first; the skin layers and captions are painted over it.
    ZRDialog::composeBackground(x, y, w, h);
    QImage* target = composedImage();
    const QRect r = QRect(x, y, w, h).intersected(rect());
    // Nothing to paint when there is no composed image or the requested area lies outside the
    // dialog.
    if (!target || target->isNull() || r.isEmpty()) return;
    QPainter painter(target);
    painter.setClipRect(mapRectToSkinRoot(r));
    // Drawn in this order, each later layer over the earlier ones; the OK layer is only background
    // art behind the button.
    for (const char* name : {"background", "top_background", "bottom_background", "OK"})
        drawLayer(painter, name);
    // Captions come after the layers so they stay on top of the bands.
    if (const QImage* image = m_descriptionCaption.image())
        painter.drawImage(mapPointToSkinRoot(m_origin + kDescriptionAt), *image);
    if (const QImage* image = m_chooseCaption.image())
        painter.drawImage(mapPointToSkinRoot(m_origin + kChooseAt), *image);
}
