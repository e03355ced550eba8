#include "shell/quillon_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

#include "image/save_setup.h"
#include "settings/catalogue.h"
#include "settings/cp1251.h"
#include "settings/ini_file.h"
#include "settings/setup_failure.h"
#include "shell/caption_widths.h"
#include "shell/control_directory.h"
#include "shell/control_placer.h"
#include "shell/entry_tree_model.h"
#include "shell/failure_guide.h"
#include "shell/location_line.h"
#include "shell/qt_control_factory.h"
#include "shell/qt_controls.h"
#include "shell/qt_dialogs.h"
#include "shell/remembering_dialogs.h"
#include "shell/row_focus.h"
#include "shell/settings_files.h"
#include "shell/settings_tree_view.h"
#include "shell/tree_filter.h"
#include "shell/window_memory.h"

namespace quillon {
namespace {

// The layout of the original dialog (390 x 266 dialog units of an 8-point font, the tree at
// (7, 7) sized 160 x 252) in pixels of a 96-dpi desktop.
constexpr int kClientWidth = 585;
constexpr int kClientHeight = 432;
constexpr int kTreeLeft = 10;
constexpr int kTreeTop = 11;
// The filter box stands where the tree began, the tree this far below it.
constexpr int kFilterGap = 6;
// Narrower than the captions need, the tree scrolls sideways; it never gets narrower than this.
constexpr int kMinTreeWidth = 160;
constexpr QSize kMinClientSize(360, 200);
constexpr int kBottomMargin = 12;
constexpr int kRightMargin = 10;
// The controls start this far right of the tree's right edge.
constexpr int kColumnGap = 8;
// Room for the item's text margins and focus frame beyond the caption itself.
constexpr int kCaptionMargin = 12;

bool IsSwallowedKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape;
}

bool IsDragEvent(const QEvent& event) {
    return event.type() == QEvent::DragEnter || event.type() == QEvent::DragMove ||
           event.type() == QEvent::Drop;
}

constexpr std::string_view kKeysHelp =
    "Клавиши окна:\n"
    "Ctrl+O — Load Ini-file\n"
    "Ctrl+S — Save Ini-file\n"
    "Ctrl+Q — закрыть окно\n"
    "Alt+F — меню File\n"
    "* — раскрыть ветвь дерева целиком\n"
    "Ctrl+F — найти настройку: часть подписи, ключ или слова пути; Enter — к первой найденной, "
    "Escape — показать всё дерево\n"
    "Tab — к полю выбранной строки, Shift+Tab — обратно к строке\n"
    "\n"
    "Файл .ini или .s19 можно перетащить в окно. Команды без окна: quillon --help; "
    "руководство: man quillon.";

}  // namespace

// The dialog's client area: lays out the tree whenever its size changes.
class CQuillonDlg::ClientPane final : public QWidget {
public:
    explicit ClientPane(CQuillonDlg& owner) : QWidget(&owner), m_owner(&owner) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_owner->LayOut();
    }

private:
    CQuillonDlg* m_owner;
};

CQuillonDlg::CQuillonDlg(UserDialogs* dialogs) {
    if (dialogs == nullptr) {
        m_ownDialogs = std::make_unique<QtDialogs>(this);
        dialogs = m_ownDialogs.get();
    }
    m_guide = std::make_unique<FailureGuide>(*dialogs);
    m_dialogs = std::make_unique<RememberingDialogs>(*m_guide, nullptr);

    setWindowTitle(QString::fromUtf8(kApplicationName.data(),
                                     static_cast<qsizetype>(kApplicationName.size())));
    setWindowIcon(QIcon(QStringLiteral(":/quillon/quillon.png")));
    BuildMenu();

    // The filter box and the tree come first among the client area's children, so they head
    // the Tab order and the controls follow the tree in tree order.
    m_clientArea = new ClientPane(*this);
    setCentralWidget(m_clientArea);
    m_filterBox = new QLineEdit(m_clientArea);
    m_tree = new SettingsTreeView(m_clientArea);

    m_factory = std::make_unique<QtControlFactory>(
        *m_clientArea, *m_tree, *m_dialogs,
        [this](uint32_t first, intptr_t second) { OnCommand(first, second); });
    m_root = BuildCatalogue(*m_factory, m_listeners);

    const int itemHeight = m_factory->Metrics().RowHeight() + 1;
    m_model = std::make_unique<EntryTreeModel>(*m_root, itemHeight);
    m_tree->setModel(m_model.get());
    m_captions = std::make_unique<CaptionWidths>(*m_model, m_tree->fontMetrics(),
                                                 m_tree->indentation(), kCaptionMargin);
    m_tree->header()->setStretchLastSection(true);

    m_placer = std::make_unique<ControlPlacer>(*m_tree, *m_model, kColumnGap);
    BuildFinding();
    m_tree->SetRowsChangedHandler([this] {
        m_placer->PlaceVisibleRows();
        m_rowFocus->RowsChanged();
    });
    m_root->RegisterKeys(m_keys);
    m_files = new SettingsFiles(*this, *m_root, m_keys, *m_dialogs);
    m_files->ShowRecentFilesIn(*m_recentMenu);
    m_factory->SetValueEditedHandler([this] { m_files->QueueEditCheck(); });
    setAcceptDrops(true);
    statusBar();

    m_treeChrome = 2 * m_tree->frameWidth() +
                   m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tree);
    FitTreeToCaptions();
    m_tree->SetLayoutChangedHandler([this] { FitTreeToCaptions(); });
    // Wide enough for every caption and the widest row of controls, whatever is opened.
    const int treeWidth = m_captions->AllRows() + m_treeChrome;
    m_columnWidth =
        std::max(kClientWidth - (kTreeLeft + treeWidth + kColumnGap), WidestControlRow()) +
        kRightMargin;
    const int filterHeight = m_filterBox->sizeHint().height() + kFilterGap;
    m_clientArea->setMinimumSize(kMinClientSize);
    m_clientArea->resize(kTreeLeft + treeWidth + kColumnGap + m_columnWidth,
                         kClientHeight + filterHeight);
    // As large as the client area wants, on the screen's free area.
    const QSize chrome(0, menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    const QSize wanted = m_clientArea->size() + chrome;
    resize(wanted.boundedTo(screen()->availableGeometry().size()));
    LayOut();

    qApp->installEventFilter(this);
    m_tree->setFocus(Qt::OtherFocusReason);
}

CQuillonDlg::~CQuillonDlg() {
    qApp->removeEventFilter(this);
    m_factory->SetValueEditedHandler({});
    delete m_files;
    // The placement hook must not run while the tree goes; the controls go with their
    // entries, before the client area deletes what remains of its children.
    m_tree->SetRowsChangedHandler({});
    m_tree->SetLayoutChangedHandler({});
    // It follows the focus, which moves while the widgets it looks at are deleted.
    m_guide->StopLeading();
    delete m_rowFocus;
    m_rowFocus = nullptr;
    m_tree->setModel(nullptr);
    m_root.reset();
}

void CQuillonDlg::BuildMenu() {
    // Alt+F opens it; the text stays "File".
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    m_saveSetup = file->addAction(QStringLiteral("Save Setup"));
    m_loadSetup = file->addAction(QStringLiteral("Load Setup"));
    m_loadSetup->setEnabled(false);
    file->addSeparator();
    m_loadIni = file->addAction(QStringLiteral("Load Ini-file"));
    m_saveIni = file->addAction(QStringLiteral("Save Ini-file"));
    m_loadIni->setShortcut(QKeySequence::Open);
    m_saveIni->setShortcut(QKeySequence::Save);
    file->addSeparator();
    m_recentMenu = file->addMenu(QStringLiteral("Recent files"));
    // Not in the menu, whose items are fixed: Ctrl+Q closes as the close box does, F1 tells
    // the keys.
    auto* quit = new QAction(this);
    quit->setShortcut(QKeySequence::Quit);
    addAction(quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    addAction(help);
    connect(help, &QAction::triggered, this,
            [this] { m_dialogs->ShowMessage(ToCp1251(kKeysHelp)); });
    connect(m_saveSetup, &QAction::triggered, this, [this] { OnCommand(kSaveSetupCommand, 0); });
    connect(m_loadSetup, &QAction::triggered, this, [this] { OnCommand(kLoadSetupCommand, 0); });
    connect(m_loadIni, &QAction::triggered, this, [this] { OnCommand(kLoadIniCommand, 0); });
    connect(m_saveIni, &QAction::triggered, this, [this] { OnCommand(kSaveIniCommand, 0); });
}

// The filter box, the status line with the selected row's place, the link between the focus
// and the selected row, and the road from a failure to its control.
void CQuillonDlg::BuildFinding() {
    m_directory = std::make_unique<ControlDirectory>(*m_model);
    m_factory->SetAdoptedHandler(
        [this](QWidget& widget, uint64_t sequence) { m_directory->Adopt(widget, sequence); });
    m_filterCount = new QLabel(m_clientArea);
    m_filter = new TreeFilter(*m_filterBox, *m_filterCount, *m_tree, *m_model);
    m_rowFocus = new RowFocus(*m_clientArea, *m_tree, *m_model, *m_directory, *m_placer);
    m_guide->Lead(m_keys, *m_model, *m_filter, *m_rowFocus);
    m_location = new LocationLine(this);
    statusBar()->addWidget(m_location, 1);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CQuillonDlg::ShowLocation);
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, m_filter, &TreeFilter::Focus);
}

// The tree takes the width its shown captions need: opening, closing or filtering rows moves
// the editor column with them, scrolling does not.
void CQuillonDlg::FitTreeToCaptions() {
    const int captions = m_captions->ShownRows(*m_tree);
    if (captions + m_treeChrome == m_treeWidth) {
        return;
    }
    m_treeWidth = captions + m_treeChrome;
    // Narrower than this, the tree scrolls sideways instead of cutting captions.
    m_tree->header()->setMinimumSectionSize(captions);
    LayOut();
}

void CQuillonDlg::ShowLocation() {
    const int item = m_model->ItemOf(m_tree->currentIndex());
    if (item < 0) {
        m_location->SetLocation({}, {});
        return;
    }
    m_location->SetLocation(RowPath(*m_model, item),
                            QString::fromStdString(m_model->EntryOfItem(item)->GetKey()));
}

void CQuillonDlg::SetLoadSetupCommand(SettingsCommand command) {
    m_files->SetLoadSetupCommand(std::move(command));
    m_loadSetup->setEnabled(m_files->CanLoadSetup());
}

void CQuillonDlg::UseMemory(WindowMemory& memory) {
    m_memory = &memory;
    m_files->UseMemory(&memory);
    const QByteArray geometry = memory.WindowGeometry();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    }
}

void CQuillonDlg::closeEvent(QCloseEvent* event) {
    if (!m_files->MayClose()) {
        event->ignore();
        return;
    }
    if (m_memory != nullptr) {
        m_memory->SetWindowGeometry(saveGeometry());
    }
    QMainWindow::closeEvent(event);
}

QAction& CQuillonDlg::CommandAction(uint32_t command) const {
    switch (command) {
        case kLoadSetupCommand:
            return *m_loadSetup;
        case kLoadIniCommand:
            return *m_loadIni;
        case kSaveIniCommand:
            return *m_saveIni;
        default:
            return *m_saveSetup;
    }
}

// The tree is as wide as its captions need, so the editor column stands right beside them
// whatever the window's size; in a narrow window the tree gives up width first. The filter box
// heads the tree, with the count of its matches beside it.
void CQuillonDlg::LayOut() {
    if (m_rowFocus == nullptr) {
        return;
    }
    const QSize client = m_clientArea->size();
    const int room = client.width() - kTreeLeft - kColumnGap - m_columnWidth;
    const int width = std::max(kMinTreeWidth, std::min(m_treeWidth, room));
    const int filterHeight = m_filterBox->sizeHint().height();
    m_filterBox->setGeometry(kTreeLeft, kTreeTop, width, filterHeight);
    const int column = kTreeLeft + width + kColumnGap;
    m_filterCount->setGeometry(column, kTreeTop, std::max(0, client.width() - column),
                               filterHeight);
    const int treeTop = kTreeTop + filterHeight + kFilterGap;
    const int height = std::max(0, client.height() - treeTop - kBottomMargin);
    m_tree->setGeometry(kTreeLeft, treeTop, width, height);
    m_rowFocus->RowsChanged();
}

// The widest extent of one row's controls, which stand side by side.
int CQuillonDlg::WidestControlRow() const {
    int widest = 0;
    std::vector<const CSetupEntry*> pending{m_root.get()};
    while (!pending.empty()) {
        const CSetupEntry* entry = pending.back();
        pending.pop_back();
        int row = 0;
        for (size_t i = 0; i < entry->GetControlCount(); ++i) {
            row += static_cast<const QtControl&>(entry->GetControl(i)).Width();
        }
        widest = std::max(widest, row);
        for (const CSetupEntry& child : entry->GetChildren()) {
            pending.push_back(&child);
        }
    }
    return widest;
}

void CQuillonDlg::OnCommand(uint32_t first, intptr_t second) {
    // The commands show their own setup failures; whatever else escapes (a file system
    // error, memory) is shown too, so that the window and its unsaved settings stay.
    try {
        for (CSetupEntry* listener : m_listeners) {
            listener->OnCommand(first, second);
        }
        switch (first) {
            case kSaveSetupCommand:
                m_files->SaveSetup();
                break;
            case kLoadSetupCommand:
                m_files->LoadSetup();
                break;
            case kLoadIniCommand:
                m_files->LoadIni();
                break;
            case kSaveIniCommand:
                m_files->SaveIni();
                break;
            default:
                break;
        }
        // A listener may have set a value (the schedule file's browse button).
        m_files->QueueEditCheck();
    } catch (const SetupFailure& failure) {
        m_dialogs->ShowFailure(failure);
    } catch (const std::exception& failure) {
        m_dialogs->ShowMessage(ToCp1251(failure.what()));
    }
}

// A wheel over an editor control that does not have the focus, or over the empty part of the
// editor column, scrolls the tree: a user scrolling the long tree with the pointer drifting
// right must never change a setting unnoticed. A focused control keeps its own wheel.
bool CQuillonDlg::ScrollsTreeInstead(const QWidget& target) const {
    if (&target != m_clientArea && !m_clientArea->isAncestorOf(&target)) {
        return false;
    }
    if (&target == m_tree || m_tree->isAncestorOf(&target)) {
        return false;
    }
    const QWidget* control = &target;
    while (control != m_clientArea && control->parentWidget() != m_clientArea) {
        control = control->parentWidget();
    }
    const QWidget* focus = QApplication::focusWidget();
    const bool focused = control != m_clientArea && focus != nullptr &&
                         (focus == control || control->isAncestorOf(focus));
    return !focused;
}

bool CQuillonDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        ScrollsTreeInstead(*static_cast<QWidget*>(watched))) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* viewport = m_tree->viewport();
        const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
        QWheelEvent forwarded(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers(), wheel->phase(),
                              wheel->inverted(), wheel->source());
        QCoreApplication::sendEvent(viewport, &forwarded);
        return true;
    }
    // A settings file dropped anywhere, over an edit box too, is loaded; other drops go on.
    if (IsDragEvent(*event) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this &&
        m_files->HandleDrag(*static_cast<QDropEvent*>(event))) {
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (m_rowFocus->HandleKey(watched, key) || m_filter->HandleKey(watched, key) ||
            IsSwallowedKey(key)) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace quillon
