/*
 * The main window. It builds every control at a dialog-unit rectangle and keeps the list widget's
 * rows in the same order and number as the rows held by logic_.files(). Files come in from the
 * picker or from a drop, both through AddFiles, and results come back through ShowRows, which
 * reads the stored rows by the items' positions. picker_, runner_ and notifier_ are callables set
 * in the constructor to PickOptFiles, RunConversion and ShowMessage, and each is checked for
 * emptiness before it is called. Event filters on the list's viewport and on the colour map field
 * refit the columns and refresh the field's tooltip.
 */
#include "ui/converter_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "frontend/dropped_files.h"
#include "frontend/progress_bar.h"
#include "ui/about_dialog.h"
#include "ui/artwork.h"
#include "ui/bar_progress.h"
#include "ui/dialog_units.h"
#include "ui/preview_window.h"
#include "ui/titled_frame.h"

namespace kesh {
namespace {

// The dialog's size in dialog units.
constexpr int kWidth = 202;
constexpr int kHeight = 178;
constexpr int kNameColumn = 0;
constexpr int kResultColumn = 1;

// Shows the wait cursor for as long as it lives, so that it is restored on every way out.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Sets the object name and geometry, and the controlId property only for a non-zero id; returns
// the same pointer with its own type so the caller can keep using it.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, int id, const QRect& rect) {
    widget->setObjectName(QString::fromLatin1(name));
    if (id != 0) widget->setProperty("controlId", id);
    widget->setGeometry(rect);
    return widget;
}

// A label starts where the template puts it; a font wider than the template's may widen it
// to its text, which still ends before the fields that follow it.
QLabel* Label(QWidget* parent, const QString& text, const char* name, QRect rect) {
    auto* label = new QLabel(text, parent);
    // The width only ever grows: to one pixel more than the text's bounding width when the font
    // makes the text wider than the template's rectangle.
    rect.setWidth(std::max(rect.width(), label->fontMetrics().boundingRect(text).width() + 1));
    Place(label, name, 0, rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// encodeName converts to the local 8-bit file name encoding, so the paths handed to the file code
// are the ones the file system uses.
std::string FromQString(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

// decodeName is the inverse of FromQString, so a path converted both ways keeps its spelling.
QString ToQString(const std::string& text) {
    return QFile::decodeName(text.c_str());
}

// The local files and folders of a drop that may hold OPT files.
std::vector<std::string> DroppedPaths(const QMimeData& data) {
    std::vector<std::string> paths;
    for (const QUrl& url : data.urls()) {
        // Remote URLs are skipped; each local path is kept only when MayHoldOptFiles accepts it.
        if (!url.isLocalFile()) continue;
        std::string path = FromQString(url.toLocalFile());
        if (MayHoldOptFiles(path)) paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace

// Sets the box up without showing it; ShowMessage adds the modal exec. Without a parent the title
// falls back to kDialogTitle.
void SetUpMessage(QMessageBox& box, QWidget* parent, const QString& message) {
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(parent != nullptr ? parent->windowTitle()
                                         : QString::fromLatin1(kDialogTitle));
    box.setText(message);
    box.setStandardButtons(QMessageBox::Ok);
}

void ShowMessage(QWidget* parent, const QString& message) {
    QMessageBox box(parent);
    SetUpMessage(box, parent, message);
    box.exec();
}

// Empty when the picker is cancelled; otherwise the chosen files, each in the local file name
// encoding.
std::vector<std::string> PickOptFiles(QWidget* parent) {
    QFileDialog picker(parent);
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    picker.setFileMode(QFileDialog::ExistingFiles);
    picker.setNameFilter(QStringLiteral("OPT Files (*.opt)"));
    picker.setDefaultSuffix(QStringLiteral("opt"));
    if (picker.exec() != QDialog::Accepted) return {};
    std::vector<std::string> paths;
    for (const QString& file : picker.selectedFiles())
        paths.push_back(FromQString(file));
    return paths;
}

ConverterDialog::ConverterDialog(bool allowTextures, QWidget* parent)
    : QDialog(parent),
      logic_(allowTextures),
      icon_(AppIcon()),
      picker_(PickOptFiles),
      runner_(RunConversion),
      notifier_(ShowMessage) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString::fromLatin1(kDialogTitle));
    CreateControls();

    // Linux window managers keep the window menu to themselves, so the About entry lives
    // in the dialog's context menu and on F1.
    aboutAction_ = new QAction(tr("&About Kesh..."), this);
    aboutAction_->setObjectName(QStringLiteral("aboutAction"));
    aboutAction_->setShortcut(QKeySequence(Qt::Key_F1));
    connect(aboutAction_, &QAction::triggered, this, &ConverterDialog::OnAbout);
    addAction(aboutAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    CreateListActions();
    setAcceptDrops(true);

    setWindowIcon(icon_);
    fileList_->setHeaderLabels(
        {QString::fromLatin1(kFileColumnText), QString::fromLatin1(kResultColumnText)});
    fileList_->setColumnWidth(kNameColumn, kFileColumnWidth);
    // Starting values of the fields: first group entry, default MaxGeo, scale and colour map, XWA
    // checked, engine fit off.
    groupBox_->setCurrentIndex(0);
    maxGeoEdit_->setText(QString::fromLatin1(kDefaultMaxGeoText));
    scaleEdit_->setText(QString::fromLatin1(kDefaultScaleText));
    colourMapEdit_->setText(QString::fromLatin1(kDefaultColourMapFile));
    xwaCheck_->setChecked(true);
    fitEngineCheck_->setChecked(false);
    // The colour map field and the XWA box are created hidden and appear only when textures are
    // allowed, which also changes the title.
    if (logic_.allowTextures()) {
        colourMapEdit_->show();
        xwaCheck_->show();
        setWindowTitle(QString::fromStdString(logic_.Title()));
    }
    addButton_->setFocus();

    // The tip is set once here and again on every edit of the field's text.
    UpdateColourMapTip();
    connect(colourMapEdit_, &QLineEdit::textChanged, this, &ConverterDialog::UpdateColourMapTip);
    // See eventFilter: tooltip events of the field and resize events of the list's viewport are
    // watched.
    colourMapEdit_->installEventFilter(this);
    fileList_->viewport()->installEventFilter(this);
}

void ConverterDialog::CreateControls() {
    const DialogUnits du = DialogUnits::ForFont(font());
    setFixedSize(du.Size(kWidth, kHeight));

    // Created in tab order, so the focus chain is the template's.
    addButton_ =
        Place(new QPushButton(tr("Add..."), this), "addButton", kIdAdd, du.Rect(164, 66, 35, 14));
    // As the default button, Add is what Enter presses while the focus is in a field.
    addButton_->setDefault(true);
    connect(addButton_, &QPushButton::clicked, this, &ConverterDialog::OnAdd);

    // A flat two-column list with extended selection; the header can be neither clicked nor
    // rearranged and does not stretch, since FitColumns sizes the result column itself.
    fileList_ = Place(new QTreeWidget(this), "fileList", kIdFileList, du.Rect(40, 3, 159, 60));
    fileList_->setColumnCount(2);
    fileList_->setRootIsDecorated(false);
    fileList_->setItemsExpandable(false);
    fileList_->setUniformRowHeights(true);
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fileList_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    fileList_->header()->setSectionsClickable(false);
    fileList_->header()->setSectionsMovable(false);
    fileList_->header()->setStretchLastSection(false);
    fileList_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(fileList_, &QTreeWidget::itemDoubleClicked, this, &ConverterDialog::OnPreview);

    scaleEdit_ = Place(new QLineEdit(this), "scaleEdit", kIdScale, du.Rect(40, 98, 60, 14));

    groupBox_ = Place(new QComboBox(this), "groupBox", kIdGroup, du.Rect(40, 116, 60, 14));
    groupBox_->addItems({tr("Red (default)"), tr("Gold"), tr("Blue"), tr("Green")});

    maxGeoEdit_ = Place(new QLineEdit(this), "maxGeoEdit", kIdMaxGeo, du.Rect(40, 133, 60, 14));

    colourMapEdit_ =
        Place(new QLineEdit(this), "colourMapEdit", kIdColourMap, du.Rect(106, 98, 87, 14));
    colourMapEdit_->hide();

    xwaCheck_ = Place(new QCheckBox(tr("OPTs are XW-Alliance"), this), "xwaCheck", kIdXwaCheck,
                      du.Rect(106, 116, 87, 10));
    xwaCheck_->hide();

    // Id 0, so this box gets no controlId property.
    fitEngineCheck_ = Place(new QCheckBox(tr("Fit engine limits"), this), "fitEngineCheck", 0,
                            du.Rect(106, 133, 87, 10));

    // A drop anywhere on the dialog adds files, also over a text field.
    for (QLineEdit* edit : {scaleEdit_, maxGeoEdit_, colourMapEdit_})
        edit->setAcceptDrops(false);

    // Convert and Done have no default flag, so Enter still goes to Add.
    auto* convert = Place(new QPushButton(tr("Convert"), this), "convertButton", kIdConvert,
                          du.Rect(86, 161, 60, 14));
    connect(convert, &QPushButton::clicked, this, &ConverterDialog::OnConvert);

    auto* done =
        Place(new QPushButton(tr("Done"), this), "doneButton", kIdDone, du.Rect(149, 161, 50, 14));
    connect(done, &QPushButton::clicked, this, &QDialog::reject);

    Label(this, tr("OPT Files:"), "filesLabel", du.Rect(3, 3, 34, 8));
    auto* options =
        Place(new TitledFrame(tr("Options"), this), "optionsFrame", 0, du.Rect(3, 84, 196, 68));
    // The frame only surrounds the fields: below them, it must not take their clicks.
    options->lower();
    Label(this, tr("Scale:"), "scaleLabel", du.Rect(9, 98, 21, 8));
    Label(this, tr("Group:"), "groupLabel", du.Rect(9, 116, 22, 8));
    Label(this, tr("MaxGeo:"), "maxGeoLabel", du.Rect(9, 133, 30, 8));

    // The range 0 to 100 is the same as BarProgress's default bounds.
    progressBar_ =
        Place(new QProgressBar(this), "progressBar", kIdProgress, du.Rect(3, 163, 78, 10));
    progressBar_->setTextVisible(false);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
}

// The colour map is a path and goes through the file name encoding; MaxGeo and scale are plain
// text and go through toStdString.
DialogFields ConverterDialog::Fields() const {
    DialogFields fields;
    fields.colourMap = FromQString(colourMapEdit_->text());
    fields.groupPosition = groupBox_->currentIndex();
    fields.maxGeo = maxGeoEdit_->text().toStdString();
    fields.scale = scaleEdit_->text().toStdString();
    fields.xwaChecked = xwaCheck_->isChecked();
    fields.fitEngineChecked = fitEngineCheck_->isChecked();
    return fields;
}

// Used by OnPreview for the colour map file; the settings are computed from the current fields at
// each call.
RunSettings ConverterDialog::ReadSettings() const {
    return SettingsFromFields(logic_.allowTextures(), Fields());
}

// The actions are children of the list and make up its context menu, with About after a separator.
void ConverterDialog::CreateListActions() {
    previewAction_ = new QAction(tr("Preview"), fileList_);
    previewAction_->setObjectName(QStringLiteral("previewAction"));
    connect(previewAction_, &QAction::triggered, this, &ConverterDialog::OnPreviewSelected);

    removeAction_ = new QAction(tr("Remove"), fileList_);
    removeAction_->setObjectName(QStringLiteral("removeAction"));
    removeAction_->setShortcut(QKeySequence::Delete);
    // With this context, Delete removes rows only while the focus is in the list, not while typing
    // in a field.
    removeAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(removeAction_, &QAction::triggered, this, &ConverterDialog::OnRemove);

    removeAllAction_ = new QAction(tr("Remove all"), fileList_);
    removeAllAction_->setObjectName(QStringLiteral("removeAllAction"));
    connect(removeAllAction_, &QAction::triggered, this, &ConverterDialog::OnRemoveAll);

    auto* separator = new QAction(fileList_);
    separator->setSeparator(true);
    fileList_->addActions(
        {previewAction_, removeAction_, removeAllAction_, separator, aboutAction_});
    fileList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(fileList_, &QTreeWidget::itemSelectionChanged, this,
            &ConverterDialog::UpdateRemoveActions);
    // Sets the starting enabled state: nothing selected and no rows, so all three list actions
    // start disabled.
    UpdateRemoveActions();
}

void ConverterDialog::AddFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    // Add returns the index of its first new row; items are made for that row and every later one,
    // each inserted at its own index, so the widget and the store stay aligned.
    const size_t first = logic_.files().Add(paths);
    const std::vector<InputRow>& rows = logic_.files().rows();
    for (size_t i = first; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(QStringList{ToQString(rows[i].name)});
        item->setToolTip(kNameColumn, ToQString(rows[i].tip));
        fileList_->insertTopLevelItem(static_cast<int>(i), item);
    }
    UpdateColourMapTip();
    UpdateRemoveActions();
}

void ConverterDialog::OnAdd() {
    // An empty picker_ yields an empty list, and AddFiles then returns at once.
    AddFiles(picker_ ? picker_(this) : std::vector<std::string>{});
}

void ConverterDialog::OnConvert() {
    // The colour map tip is refreshed before the run, since the file it describes may have
    // changed.
    if (logic_.allowTextures()) UpdateColourMapTip();
    const ConvertOutcome outcome = logic_.Convert(
        Fields(), [this](const RunSettings& settings, const std::vector<std::string>& files) {
            // The wait cursor, the bar wrapper and the progress events exist only while the
            // callback runs, and the cursor is restored on every way out of it.
            const WaitCursor waitCursor;
            BarProgress bar(*progressBar_);
            ProgressBarEvents events(bar);
            // An empty runner_ yields a default RunReport.
            return runner_ ? runner_(settings, files, events) : RunReport{};
        });
    // Results are shown only when Convert actually ran; a message, if any, is shown either way.
    if (outcome.ran) ShowRows();
    if (!outcome.message.empty() && notifier_) {
        notifier_(this, QString::fromStdString(outcome.message));
    }
}

void ConverterDialog::ShowRows() {
    const std::vector<InputRow>& rows = logic_.files().rows();
    for (int i = 0; i < fileList_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = fileList_->topLevelItem(i);
        // at() throws when the store holds fewer rows than the list shows, instead of reading past
        // the end.
        const InputRow& row = rows.at(static_cast<size_t>(i));
        item->setText(kResultColumn, ToQString(row.result));
        item->setToolTip(kNameColumn, ToQString(row.tip));
        item->setToolTip(kResultColumn, ToQString(row.tip));
    }
}

void ConverterDialog::OnRemove() {
    std::vector<size_t> rows;
    for (QTreeWidgetItem* item : fileList_->selectedItems()) {
        const int row = fileList_->indexOfTopLevelItem(item);
        // An item that is not a top-level row gives -1 and is left out.
        if (row >= 0) rows.push_back(static_cast<size_t>(row));
    }
    // The store gets the row numbers in selection order, before the widget items are taken out.
    logic_.files().Remove(rows);
    // From the last row up, so that the rows still to go keep their numbers.
    std::sort(rows.rbegin(), rows.rend());
    for (const size_t row : rows) {
        // takeTopLevelItem hands the item back to the caller; the unique_ptr deletes it at the end
        // of each pass.
        const std::unique_ptr<QTreeWidgetItem> item(
            fileList_->takeTopLevelItem(static_cast<int>(row)));
    }
    UpdateRemoveActions();
}

void ConverterDialog::OnRemoveAll() {
    fileList_->clear();
    logic_.files().Clear();
    UpdateRemoveActions();
}

void ConverterDialog::UpdateRemoveActions() {
    // Preview needs exactly one selected row, Remove at least one, Remove all any row at all.
    previewAction_->setEnabled(fileList_->selectedItems().size() == 1);
    removeAction_->setEnabled(!fileList_->selectedItems().isEmpty());
    removeAllAction_->setEnabled(fileList_->topLevelItemCount() > 0);
}

void ConverterDialog::FitColumns() {
    // "Filename" keeps its width and "Result" takes the rest of the list's; a longer result is
    // cut short with an ellipsis, and its tooltip holds it whole. (The header's own stretch
    // never makes a section narrower than its default width.)
    const int rest = fileList_->viewport()->width() - fileList_->columnWidth(kNameColumn);
    // Never narrower than the header's minimum section size, even when the name column already
    // fills the viewport.
    fileList_->setColumnWidth(kResultColumn,
                              std::max(rest, fileList_->header()->minimumSectionSize()));
}

void ConverterDialog::UpdateColourMapTip() {
    colourMapEdit_->setToolTip(
        QString::fromStdString(logic_.ColourMapTipFor(FromQString(colourMapEdit_->text()))));
}

void ConverterDialog::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted only when at least one dropped path may hold OPT files; otherwise no
    // drop follows.
    if (event->mimeData() != nullptr && !DroppedPaths(*event->mimeData()).empty())
        event->acceptProposedAction();
}

void ConverterDialog::dropEvent(QDropEvent* event) {
    if (event->mimeData() == nullptr) return;
    // The action is accepted, and files added, only when the dropped paths yield at least one OPT
    // file.
    const std::vector<std::string> files = OptFilesIn(DroppedPaths(*event->mimeData()));
    if (files.empty()) return;
    event->acceptProposedAction();
    AddFiles(files);
}

bool ConverterDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileList_->viewport() && event->type() == QEvent::Resize) FitColumns();
    // The current directory, and the file in it, may have changed since the tip was made.
    if (watched == colourMapEdit_ && event->type() == QEvent::ToolTip) UpdateColourMapTip();
    // The base filter's result is returned, so the watched widgets still handle every event
    // themselves.
    return QDialog::eventFilter(watched, event);
}

void ConverterDialog::OnAbout() {
    // Modal: the main dialog waits until the About box is closed.
    AboutDialog about(this);
    about.exec();
}

void ConverterDialog::OnPreview(QTreeWidgetItem* item) {
    const int row = fileList_->indexOfTopLevelItem(item);
    // -1 when the item is not a top-level row of the list.
    if (row < 0) return;
    const std::string modelPath = logic_.PreviewModel(static_cast<size_t>(row));
    if (modelPath.empty()) return;  // not converted yet
    // The preview is a parented, non-modal window, shown beside the dialog and owned by it.
    auto* window = new PreviewWindow(modelPath, ReadSettings().colourMapFile, this);
    window->show();
}

void ConverterDialog::OnPreviewSelected() {
    const QList<QTreeWidgetItem*> selected = fileList_->selectedItems();
    // The same one-row rule that enables the Preview action.
    if (selected.size() == 1) OnPreview(selected.front());
}

}  // namespace kesh
