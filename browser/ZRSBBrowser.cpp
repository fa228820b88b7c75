/*
 * Builds the browser panel: a top tab bar chooses among the media clip view, the titles page with
 * its own browse/create tab bar, and the transition and effect pages, shown below a folder header
 * and a row of tool buttons. layOut stacks these bands, and selectTab shows one page through
 * showPage, which hides the rest. The pages report their folder state and name through signals.
 * The panel keeps these in m_inFolder and m_folderName, and paintEvent draws the header from them.
 * The up button is linked to the engine pages on every tab, but to the clip view only while the
 * media tab is current.
 */
#include "browser/ZRSBBrowser.h"

#include "browser/ZRBrowserEffectsView.h"
#include "browser/ZRBrowserIconView.h"
#include "browser/ZRBrowserTitlesBrowser.h"
#include "browser/ZRBrowserTitlesView.h"
#include "browser/ZRBrowserTransView.h"
#include "browser/ZRClipFolderStore.h"
#include "browser/ZRMediaTypes.h"
#include "browser/ZRTextPreview.h"
#include "classes/skins/ZRSkinPreload.h"
#include "classes/widgets/ZRPushButton.h"
#include "classes/widgets/ZRSkinBox.h"
#include "classes/widgets/ZRTab.h"
#include "classes/widgets/ZRTabBar.h"
#include "common/config/QConfig.h"
#include "editor/ZRAppState.h"
#include "views/ZRWindowServices.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDir>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr int kTabBarHeight = 23;
constexpr int kHeaderHeight = 21;
constexpr int kToolRowHeight = 26;
constexpr int kTitlesTabHeight = 19;
constexpr int kPageMargin = 5;

const char kAddFileKey[] = "BrowserAddFileName";
const char kMediaFolderKey[] = "MediaFolder";

/* ** The tool buttons take their pictures from the preloaded "browser_icons" file: the table
   lives as long as the process, so the buttons never hold freed pictures. Without the skin
   they fall back to a text button of the standard look. */
ZRPushButton* toolButton(QWidget* parent, const char* set) {
    if (QDict<PSDLayer>* layers = preloadedSkinSetLayers("browser_icons", set))
        return new ZRPushButton(parent, layers, false, set);
    return new ZRPushButton(QString::fromLatin1(set), parent, set);
}

// Null when the skin file or set is not preloaded or the layer is missing; callers then draw
// nothing or count a zero width.
const PSDLayer* skinLayer(const char* file, const char* set, const char* layer) {
    QDict<PSDLayer>* layers = preloadedSkinSetLayers(file, set);
    return layers ? layers->find(QLatin1String(layer)) : nullptr;
}

// Walks the small_icon skin down to its small_icon layer; if any step is missing, the size falls
// back to 64x44.
QSize smallIconSize() {
    if (QDict<PSDLayerSet>* sets = preloadedSkinSets("small_icon"))
        if (PSDLayerSet* icons = sets->find(QStringLiteral("icons")))
            if (PSDLayer* layer = icons->layers.find(QStringLiteral("small_icon")))
                return layer->image.size();
    return QSize(64, 44);
}

} // namespace

ZRSBBrowser::ZRSBBrowser(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags),
      m_tabBar(new ZRTabBar(preloadedSkinSets("browser_tabs"), this, "Browser TabBar")),
      m_titlesTabBar(new ZRTabBar(preloadedSkinSets("text_browse_tab"), this, "Titler TabBar")),
      m_clipView(new ZRBrowserIconView(this, "clip view")),
      m_effectsView(new ZRBrowserEffectsView(this, "EffectsView")),
      m_transView(new ZRBrowserTransView(this, "TransView")),
      m_titlesView(new ZRBrowserTitlesView(m_titlesTabBar, this, "TitlesView")),
      m_upButton(toolButton(this, "go_up")), m_addButton(toolButton(this, "get_file")),
      m_newFolderButton(toolButton(this, "new_folder")), m_copyButton(toolButton(this, "copy")),
      m_pasteButton(toolButton(this, "paste")), m_removeButton(toolButton(this, "trash")),
      m_bigIconsButton(toolButton(this, "big_icon_view")),
      m_smallIconsButton(toolButton(this, "small_icon_view")),
      m_detailsButton(toolButton(this, "detailed_view")), m_viewModeGroup(new QButtonGroup(this)) {
    setObjectName(name ? QString::fromUtf8(name) : tr("BROWSER"));
    setMouseTracking(true);

    // Each tab's id is its position here; the top bar's selected signal leads through currentTab
    // to selectTab.
    const struct {
        const char* text;
        const char* tip;
    } tabs[] = {{"MEDIA", "Manage Clips"},
                {"TITLES", "Add Titles"},
                {"TRANSITIONS", "Add Transitions"},
                {"EFFECTS", "Add Special Effects"}};
    for (int id = 0; id < 4; ++id) {
        m_tabBar->addTab(new ZRTab(tr(tabs[id].text), id));
        m_tabBar->setTabToolTip(id, tr(tabs[id].tip));
    }
    m_titlesTabBar->addTab(new ZRTab(tr("BROWSE"), 0));
    m_titlesTabBar->setTabToolTip(0, tr("Manage Titles"));
    m_titlesTabBar->addTab(new ZRTab(tr("CREATE"), 1));
    m_titlesTabBar->setTabToolTip(1, tr("Create Titles"));
    // The emitted id is not used, because selectTab reads the current tab itself. selectTab also
    // blocks this bar's signals when it sets the tab, so it does not come back here.
    connect(m_tabBar, &ZRTabBar::selected, this, [this](int) { selectTab(currentTab()); });
    // The titles tab bar switches between the titles browser (tab 0) and the page (tab 1).
    // Switched from the code (hideAllPreviews) while another tab shows, neither part may appear.
    connect(m_titlesTabBar, &ZRTabBar::selected, this, [this](int id) {
        ZRBrowserTitlesView* titles = titlesPage();
        if (!titles) return;
        titles->browseTabBarSelected(id);
        if (currentTab() != TitlesTab) {
            titles->hide();
            titles->titlesBrowser()->hide();
        }
    });

    m_upButton->setToolTip(tr("Up"));
    // Stays hidden until a page reports that it is inside a folder (showFolderIcons, or selectTab
    // for the engine pages).
    m_upButton->hide();
    m_addButton->setToolTip(tr("Add"));
    m_newFolderButton->setToolTip(tr("New Folder"));
    m_copyButton->setToolTip(tr("Copy"));
    m_pasteButton->setToolTip(tr("Paste"));
    m_removeButton->setToolTip(tr("Remove"));
    m_pasteButton->setEnabled(false);
    connect(m_addButton, &QAbstractButton::clicked, this, &ZRSBBrowser::addFiles);

    // The view-mode values are the group's button ids. The group is exclusive, so exactly one mode
    // is checked, with small icons checked at first.
    for (auto [button, id] : {std::pair{m_bigIconsButton, int(BigIcons)},
                              std::pair{m_smallIconsButton, int(SmallIcons)},
                              std::pair{m_detailsButton, int(Details)}}) {
        button->setCheckable(true);
        m_viewModeGroup->addButton(button, id);
    }
    m_viewModeGroup->setExclusive(true);
    m_smallIconsButton->setChecked(true);
    m_bigIconsButton->setToolTip(tr("Switch to big icons"));
    m_smallIconsButton->setToolTip(tr("Switch to small icons"));
    m_detailsButton->setToolTip(tr("Switch to detailed view"));
    // The browser has no detailed view to switch to yet: its button stays in the group, hidden.
    m_detailsButton->hide();

    // The four tool buttons are shared: the app state and the titles page get the same objects.
    // titlesPage() cannot be null here, since m_titlesView was just built as a
    // ZRBrowserTitlesView. Later calls check for null because setTitlesPage may put another widget
    // there.
    ZRAppState& state = appState();
    state.newFolderButton = m_newFolderButton;
    state.copyButton = m_copyButton;
    state.pasteButton = m_pasteButton;
    state.removeButton = m_removeButton;
    titlesPage()->setToolButtons(m_newFolderButton, m_copyButton, m_pasteButton, m_removeButton);

    // The clip view drives the header directly. The two engine pages go through
    // connectFolderSignals, which passes on only the page that is shown.
    connect(m_clipView, &ZRBrowserIconView::folderChanged, this, &ZRSBBrowser::showFolderIcons);
    connect(m_clipView, &ZRBrowserIconView::folderNameChanged, this,
            &ZRSBBrowser::changedFolderName);
    connectFolderSignals(m_effectsView);
    connectFolderSignals(m_transView);

    // Only the clip view stays visible at start.
    m_effectsView->hide();
    m_transView->hide();
    m_titlesView->hide();
    titlesPage()->titlesBrowser()->hide();
    m_titlesTabBar->hide();
    // UniqueConnection lets selectTab's upGoesUp(true) add this link again without doubling it.
    connect(m_upButton, &QAbstractButton::clicked, m_clipView, &ZRBrowserIconView::folderUp,
            Qt::UniqueConnection);
    // On every tab: a hidden page at the top level ignores it.
    connect(m_upButton, &QAbstractButton::clicked, m_effectsView,
            &ZRBrowserEngineView::showFolders);
    connect(m_upButton, &QAbstractButton::clicked, m_transView, &ZRBrowserEngineView::showFolders);
    // Places every child once now; resizeEvent repeats this.
    layOut();
}

void ZRSBBrowser::connectFolderSignals(ZRBrowserEngineView* page) {
    // A hidden page also announces its state (its timeline arrives while the media page is
    // shown): only the page shown speaks for the header.
    connect(page, &ZRBrowserEngineView::folderChanged, this, [this, page](bool inFolder) {
        if (page->isVisibleTo(this)) showFolderIcons(inFolder);
    });
    connect(page, &ZRBrowserEngineView::folderNameChanged, this, [this, page](const QString& name) {
        if (page->isVisibleTo(this)) changedFolderName(name);
    });
}

// Effects is checked first. On the media and titles tabs neither engine page is visible, and the
// result is null.
ZRBrowserEngineView* ZRSBBrowser::shownEnginePage() const {
    if (m_effectsView->isVisibleTo(this)) return m_effectsView;
    if (m_transView->isVisibleTo(this)) return m_transView;
    return nullptr;
}

// The shown engine page animates only while the pointer is over the panel.
void ZRSBBrowser::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    if (ZRBrowserEngineView* page = shownEnginePage()) page->startAnimation();
}

void ZRSBBrowser::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    if (ZRBrowserEngineView* page = shownEnginePage()) page->stopAnimation();
}

// QWidget's destructor deletes the child pages after this body has run. Cutting their links to
// this panel first keeps a signal sent during that teardown from reaching a half-destroyed panel.
ZRSBBrowser::~ZRSBBrowser() {
    // The page's hide does not come while the panel goes: its buttons let go of it here.
    m_clipView->disconnect(this);
    m_effectsView->disconnect(this);
    m_transView->disconnect(this);
}

QSize ZRSBBrowser::sizeHint() const {
    return {360, 540};
}

QSize ZRSBBrowser::minimumSizeHint() const {
    return {300, 400};
}

// Null when m_titlesView is empty or holds a widget, set by setTitlesPage, that is not a
// ZRBrowserTitlesView.
ZRBrowserTitlesView* ZRSBBrowser::titlesPage() const {
    return qobject_cast<ZRBrowserTitlesView*>(m_titlesView.data());
}

int ZRSBBrowser::currentTab() const {
    return m_tabBar->currentTab();
}

// Takes over the given widget and deletes the old page; a null page or the current page changes
// nothing. The new page appears only if the old one was visible to the panel, and layOut gives it
// the titles area below the titles tab bar.
void ZRSBBrowser::setTitlesPage(QWidget* page) {
    if (!page || page == m_titlesView) return;
    const bool shown = m_titlesView && m_titlesView->isVisibleTo(this);
    delete m_titlesView;
    m_titlesView = page;
    page->setParent(this);
    page->setObjectName(QStringLiteral("TitlesView"));
    page->setVisible(shown);
    layOut();
}

// A null timeline only reads: the current one comes back unchanged. Otherwise both engine pages
// and the titles page get the new timeline, and the previous one is returned.
IZRTimeline* ZRSBBrowser::setEngineOptions(IZRTimeline* timeline) {
    if (!timeline) return m_timeline;
    IZRTimeline* previous = m_timeline;
    m_timeline = timeline;
    m_effectsView->setTimeline(timeline);
    m_transView->setTimeline(timeline);
    // The titles page binds to the first project engine only (it ignores later ones).
    if (ZRBrowserTitlesView* titles = titlesPage()) titles->attachProject(timeline);
    // Thumbnails are 4 pixels smaller each way than the skin's small icon; with the 64x44 fallback
    // they are 60x40.
    m_clipView->setThumbnailSize(smallIconSize() - QSize(4, 4));
    m_clipView->refill();
    return previous;
}

// A null page hides every page. The titles browser is hidden along with the rest, since it is
// switched on and off separately from the titles page.
void ZRSBBrowser::showPage(QWidget* page) {
    ZRBrowserTitlesView* titles = titlesPage();
    QWidget* titlesBrowser = titles ? titles->titlesBrowser() : nullptr;
    for (QWidget* other : std::initializer_list<QWidget*>{m_clipView, m_effectsView, m_transView,
                                                          m_titlesView.data(), titlesBrowser})
        if (other && other != page) other->hide();
    // The title preview lies over the main window's preview frame, outside this panel: leaving
    // the titles tab must hide it, or it keeps hiding the project's frame.
    if (titles && page != titles && page != titlesBrowser && titles->textPreview())
        titles->textPreview()->hide();
    if (page) page->show();
}

void ZRSBBrowser::selectTab(int id) {
    // Ids outside MediaTab..EffectsTab are ignored.
    if (id < MediaTab || id > EffectsTab) return;
    if (m_tabBar->currentTab() != id) {
        // Blocked so that setting the tab does not send selected back into selectTab.
        const QSignalBlocker quiet(m_tabBar);
        m_tabBar->setCurrentTab(id);
    }
    // The up button leaves the clip view's folders only on the media tab; the engine pages stay
    // linked on every tab (see the constructor).
    const auto upGoesUp = [this](bool on) {
        if (on)
            connect(m_upButton, &QAbstractButton::clicked, m_clipView, &ZRBrowserIconView::folderUp,
                    Qt::UniqueConnection);
        else
            disconnect(m_upButton, &QAbstractButton::clicked, m_clipView,
                       &ZRBrowserIconView::folderUp);
    };
    switch (id) {
    case MediaTab:
        // Each case returns early when its page already shows, so choosing the current tab again
        // redoes nothing.
        if (m_clipView->isVisibleTo(this)) return;
        // Hides the up button first, then asks the clip view to announce its folder state, so the
        // header and the up button follow that view.
        m_showHeader = true;
        m_upButton->hide();
        m_titlesTabBar->hide();
        showPage(m_clipView);
        update(m_headerRect);
        m_clipView->emitFolderState();
        upGoesUp(true);
        break;
    case TitlesTab: {
        // The page in its create mode, otherwise the titles browser beside it.
        ZRBrowserTitlesView* titles = titlesPage();
        QWidget* shown = titles && !titles->isEditorTabActive()
                             ? static_cast<QWidget*>(titles->titlesBrowser())
                             : m_titlesView.data();
        if (shown && shown->isVisibleTo(this)) return;
        // No header on the titles tab: paintEvent skips it, and repainting its rectangle clears
        // the old one.
        m_showHeader = false;
        m_upButton->hide();
        showPage(shown);
        m_titlesTabBar->show();
        update(m_headerRect);
        upGoesUp(false);
        break;
    }
    // Transitions and effects. The up button follows the last folder state the panel holds, and
    // then the page is asked to announce its own. connectFolderSignals passes that on because the
    // page is now visible.
    default: {
        ZRBrowserEngineView* page =
            id == EffectsTab ? static_cast<ZRBrowserEngineView*>(m_effectsView) : m_transView;
        if (page->isVisibleTo(this)) return;
        m_showHeader = true;
        m_upButton->setVisible(m_inFolder);
        m_titlesTabBar->hide();
        showPage(page);
        update(m_headerRect);
        page->emitFolderState();
        upGoesUp(false);
        break;
    }
    }
}

void ZRSBBrowser::addFiles() {
    // Needs a project timeline. Switches to the media tab, whose clip view receives the chosen
    // files.
    if (!m_timeline) return;
    if (currentTab() != MediaTab) selectTab(MediaTab);
    QConfig* settings = appState().settings();
    // The start folder is the last added file's path, else the media folder setting, else the
    // system's Movies folder if it exists, else the home folder.
    QString start;
    if (settings) {
        settings->setGroup(QString::fromLatin1(ZRClipFolderStore::kGeneralGroup));
        if (settings->hasKey(QLatin1String(kAddFileKey)))
            start = settings->readEntry(QLatin1String(kAddFileKey));
        else if (settings->hasKey(QLatin1String(kMediaFolderKey)))
            start = settings->readEntry(QLatin1String(kMediaFolderKey));
    }
    if (start.isEmpty()) {
        const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        start = QDir(videos).exists() ? videos : QDir::homePath();
    }
    const QString filter = mediatypes::addFilesFilter();
    const QStringList files =
        ZRWindowServices::current().fileNames(this, tr("Add Files To Project"), start, filter);
    // Cancelling gives an empty list and leaves the settings untouched.
    if (files.isEmpty()) return;
    if (QConfig* config = appState().settings()) {
        config->setGroup(QString::fromLatin1(ZRClipFolderStore::kGeneralGroup));
        // Only the last chosen file is remembered, stored with the platform's separators, and the
        // dialog opens there next time.
        config->writeEntry(QLatin1String(kAddFileKey), QDir::toNativeSeparators(files.last()));
    }
    m_clipView->addChosenFiles(files);
}

void ZRSBBrowser::repaintAll() {
    update();
    // The clip view's viewport is asked for a repaint of its own as well.
    m_clipView->viewport()->update();
}

void ZRSBBrowser::hideAllPreviews() {
    if (ZRBrowserTitlesView* titles = titlesPage()) titles->hideAllPreviews();
    // Not blocked, so the titles bar's selected handler runs: it switches to browse and, when the
    // titles tab is not current, hides both titles parts.
    m_titlesTabBar->setCurrentTab(0);
}

void ZRSBBrowser::slotNewProject() {
    if (ZRBrowserTitlesView* titles = titlesPage()) titles->startOver();
}

void ZRSBBrowser::showFolderIcons(bool inFolder) {
    m_inFolder = inFolder;
    // Only the header rectangle is repainted, to switch between the open and closed folder
    // pictures.
    update(m_headerRect);
    m_upButton->setVisible(inFolder);
}

void ZRSBBrowser::changedFolderName(const QString& name) {
    // The name is stored in the form shownFolderName gives it, and paintEvent elides it to fit.
    m_folderName = ZRBrowserIconView::shownFolderName(name);
    update(m_headerRect);
}

void ZRSBBrowser::resizeEvent(QResizeEvent*) {
    layOut();
}

// Stacks the tab bar, the header band, the tool row and the page frame from top to bottom. For a
// 360x540 panel: the tab bar takes rows 0-22 and the band rows 23-43, with header rect
// (12,23,348,17). The tool row takes rows 44-69, and the page frame runs from 70 to the bottom.
// The pages sit at (5,75,350,460) and the titles area at (5,94,350,441).
void ZRSBBrowser::layOut() {
    const QRect inner = rect();
    m_tabBar->setGeometry(inner.x(), inner.y(), inner.width(), kTabBarHeight);
    const QRect band(inner.x(), inner.y() + kTabBarHeight, inner.width(), kHeaderHeight);
    m_headerRect = QRect(band.x() + 12, band.y(), band.width() - 12, band.height() - 4);
    const PSDLayer* open = skinLayer("browser_folder_box_icons", "folder", "open");
    const PSDLayer* closed = skinLayer("browser_folder_box_icons", "folder", "closed");
    // The text starts past the wider folder picture, so switching between open and closed does not
    // shift it; with no skin it starts at 12+0+11=23.
    const int pictureWidth =
        std::max(open ? open->image.width() : 0, closed ? closed->image.width() : 0);
    m_textLeft = m_headerRect.x() + pictureWidth + 11;
    // The up button fits inside the header, at most 40 wide, and is centred vertically.
    const QSize up = m_upButton->sizeHint().boundedTo(QSize(40, m_headerRect.height()));
    m_upButton->setGeometry(m_textLeft,
                            m_headerRect.y() + (m_headerRect.height() - up.height()) / 2,
                            up.width(), up.height());
    m_toolRow = QRect(inner.x(), band.bottom() + 1, inner.width(), kToolRowHeight);
    int x = m_toolRow.x() + 4;
    // Left-aligned from x=4, each button at most 52x22, with 4 pixels between them.
    for (ZRPushButton* button :
         {m_addButton, m_newFolderButton, m_copyButton, m_pasteButton, m_removeButton}) {
        const QSize size = button->sizeHint().boundedTo(QSize(52, kToolRowHeight - 4));
        button->setGeometry(x, m_toolRow.y() + (kToolRowHeight - size.height()) / 2, size.width(),
                            size.height());
        x += size.width() + 4;
    }
    // Right-aligned from the right edge and placed right to left. Hidden buttons take no space, so
    // with details hidden, small icons sit rightmost and big icons to their left.
    x = m_toolRow.right() - 4;
    for (ZRPushButton* button : {m_detailsButton, m_smallIconsButton, m_bigIconsButton}) {
        if (button->isHidden()) continue;
        const QSize size = button->sizeHint().boundedTo(QSize(52, kToolRowHeight - 4));
        x -= size.width() + 4;
        button->setGeometry(x, m_toolRow.y() + (kToolRowHeight - size.height()) / 2, size.width(),
                            size.height());
    }
    // Runs from just below the tool row to the panel's bottom edge.
    m_pageFrame = QRect(inner.x(), m_toolRow.bottom() + 1, inner.width(),
                        inner.bottom() - m_toolRow.bottom());
    const QRect page = m_pageFrame.adjusted(kPageMargin, kPageMargin, -kPageMargin, -kPageMargin);
    for (QWidget* view : std::initializer_list<QWidget*>{m_clipView, m_effectsView, m_transView})
        view->setGeometry(page);
    // The titles tab bar sits at the top of the page area, and both titles parts share the space
    // below it.
    m_titlesTabBar->setGeometry(page.x(), page.y(), page.width(), kTitlesTabHeight);
    const QRect titlesArea = page.adjusted(0, kTitlesTabHeight, 0, 0);
    if (m_titlesView) m_titlesView->setGeometry(titlesArea);
    if (ZRBrowserTitlesView* titles = titlesPage())
        titles->titlesBrowser()->setGeometry(titlesArea);
}

void ZRSBBrowser::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // The inner frame skin is drawn around the page frame when it is preloaded.
    if (QDict<PSDLayer>* frame = preloadedSkinSetLayers("browser_inner_frame", "inner_frame")) {
        ZRSkinBox box(frame);
        box.draw(painter, m_pageFrame);
    }
    // On the titles tab the folder picture, separator and folder name are all skipped.
    if (!m_showHeader) return;
    const PSDLayer* folder =
        skinLayer("browser_folder_box_icons", "folder", m_inFolder ? "open" : "closed");
    // The folder picture sits on the header's bottom edge.
    if (folder)
        painter.drawImage(
            QPoint(m_headerRect.x(), m_headerRect.bottom() + 1 - folder->image.height()),
            folder->image);
    // The header is repainted by its rectangle alone: a separator reaching below it left its
    // foot behind when the header went.
    painter.save();
    painter.setClipRect(m_headerRect);
    if (const PSDLayer* separator = skinLayer("browser_icons", "separators", "separator"))
        painter.drawImage(QPoint(m_textLeft - 6, m_headerRect.y() + 1), separator->image);
    painter.restore();
    painter.setPen(QPen(palette().windowText().color(), 1));
    // The name starts after the up button when that button shows, else at m_textLeft. The width is
    // clamped to zero for a narrow panel.
    const int textX = m_upButton->isVisible() ? m_upButton->geometry().right() + 6 : m_textLeft;
    const QRect textRect(textX, m_headerRect.y(), m_headerRect.right() - textX,
                         m_headerRect.height());
    // A long path keeps its start and its last folders, with an ellipsis for what is left out.
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_folderName, Qt::ElideMiddle,
                                                      std::max(0, textRect.width())));
}
