/*
 * Leads a table file through an import in fixed steps: choose a file, preview its first rows,
 * match its columns to the fields, run a dry run, then import. Buttons enforce the order: a
 * readable file enables the dry run, and an acceptable dry run enables the import until a choice
 * changes. Choosing a file or encoding runs LoadPreview, which goes on through ShowKind and
 * FillMapping to ChoicesChanged, where the old report is dropped. While the code itself sets lists
 * and options, filling_ is true, so their signals do not count as the operator's choices. The dry
 * run and the import share Run, and the dry run's findings pass to the import through report_.
 */
#include "screens/imports/frmimport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QSettings>
#include <algorithm>

#include "base/settingsfile.h"
#include "base/text.h"
#include "exchange/encoding.h"
#include "exchange/table.h"
#include "exchange/tablereader.h"
#include "forms/build.h"
#include "forms/combobox.h"
#include "forms/dialogs.h"
#include "forms/grid.h"
#include "forms/gridexport.h"
#include "forms/label.h"
#include "forms/messagebox.h"
#include "forms/optionbutton.h"
#include "forms/palette.h"
#include "forms/pushbutton.h"
#include "forms/textbox.h"
#include "forms/units.h"

namespace screens {

namespace {

constexpr auto kCaption = "导入%1";
constexpr auto kFileCaption = "文件";
constexpr auto kChooseCaption = "选择文件...";
constexpr auto kEncodingCaption = "字符集";
constexpr auto kKindCaption = "内容";
constexpr auto kPreviewCaption = "文件的前几行";
constexpr auto kMappingCaption = "各项在文件的哪一列";
constexpr auto kNoColumn = "(不导入)";
constexpr auto kNamedColumn = "第%1列: %2";
constexpr auto kColumn = "第%1列";
constexpr auto kSkipCaption = "已有的记录跳过";
constexpr auto kUpdateCaption = "已有的记录更新";
constexpr auto kSkipRefusedCaption = "跳过有错误的行, 导入其余的行";
constexpr auto kDryRunCaption = "试导入";
constexpr auto kImportCaption = "导  入";
constexpr auto kExportCaption = "导出报告...";
constexpr auto kChooseTitle = "选择要导入的文件";
constexpr auto kFileFilter = "表格文件 (*.csv *.txt *.xlsx);;所有文件 (*)";
constexpr auto kExportTitle = "导出检查报告";
constexpr auto kExportFilter = "Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)";
constexpr auto kExportName = "导入检查报告.xlsx";
constexpr auto kProgressCaption = "正在检查第 %1 行...";
constexpr auto kCancelCaption = "取消";
using forms::kHintTitle;
using forms::kWarningTitle;
constexpr auto kExported = "报告已导出。";
constexpr auto kNoRows = "没有被拒绝的行。";
constexpr auto kCheckAgain = "选择已改变, 请重新试导入。";
// Both settings are kept per kind, with the kind's name in place of %1, so the choices for one
// kind do not overwrite those for another.
constexpr auto kSettingsColumns = "Import/%1/columns";
constexpr auto kSettingsExisting = "Import/%1/existing";
constexpr auto kUpdateSetting = "update";

constexpr int kPreviewRows = 6;
constexpr int kFieldsPerRow = 3;

// Captions are compared in this form, so that blanks around them or a different case do not keep a
// remembered column from being found.
QString Folded(const QString& text) { return text.trimmed().toCaseFolded(); }

// Joins the names of the kinds in the order given, so windows for different kinds get different
// object names. Open recognises a window by this name; the same kinds in another order would count
// as another window.
QString WindowName(const std::vector<imports::Kind>& kinds) {
    QString name = QStringLiteral("frmimport");
    for (imports::Kind kind : kinds) name += u'_' + imports::KindName(kind);
    return name;
}

}  // namespace

frmimport::frmimport(std::vector<imports::Kind> kinds, QWidget* parent)
    : support::Screen({"frmimport", "", 10815, 7935}, parent), kinds_(std::move(kinds)) {
    // The base class was given a plain name and an empty caption, because both depend on the
    // kinds; they are set here once kinds_ holds them. Open relies on this object name.
    setObjectName(WindowName(kinds_));
    QStringList captions;
    for (imports::Kind kind : kinds_) captions << imports::KindCaption(kind);
    setWindowTitle(Text(kCaption).arg(captions.join(u'和')));
    BuildControls();
}

frmimport::~frmimport() = default;

frmimport* frmimport::Open(QMdiArea* workspace, std::vector<imports::Kind> kinds) {
    // The name is built before kinds is moved into the new window, since the search below needs it
    // first.
    const QString name = WindowName(kinds);
    for (QMdiSubWindow* window : workspace->subWindowList()) {
        auto* open = qobject_cast<frmimport*>(window->widget());
        if (open && open->objectName() == name) {
            window->showNormal();
            workspace->setActiveSubWindow(window);
            window->raise();
            return open;
        }
    }
    auto* window = new frmimport(std::move(kinds));
    forms::ShowMdiChild(workspace, window, 45, 435);
    return window;
}

void frmimport::BuildControls() {
    forms::PlainLabel(this, QStringLiteral("fileLabel"), Text(kFileCaption), 120, 150, 600, 255);
    fileBox = forms::EntryBox(this, QStringLiteral("fileBox"), 720, 120, 7560, 300, 0);
    // Only the file dialog chooses the file: the box shows it, greyed as a box that takes no
    // typing.
    fileBox->setLocked(true);
    fileBox->setBackColor(forms::LayoutColor(forms::kLightGrey));
    chooseButton = forms::ActionButton(this, QStringLiteral("chooseButton"), Text(kChooseCaption),
                                       8400, 90, 1335, 375);

    forms::PlainLabel(this, QStringLiteral("encodingLabel"), Text(kEncodingCaption), 120, 600, 600,
                      255);
    encodingList =
        forms::Place<forms::ComboBox>(this, QStringLiteral("encodingList"), 720, 570, 1800, 300);
    for (const QString& encoding : exchange::Encodings()) encodingList->addItem(encoding);
    encodingList->setEnabled(false);
    forms::PlainLabel(this, QStringLiteral("kindLabel"), Text(kKindCaption), 2760, 600, 600, 255);
    kindList =
        forms::Place<forms::ComboBox>(this, QStringLiteral("kindList"), 3360, 570, 1455, 300);
    // Items are added in the order of kinds_, so a list index is also an index into kinds_;
    // CurrentKind and LoadPreview both depend on that.
    for (imports::Kind kind : kinds_) kindList->addItem(imports::KindCaption(kind));
    kindList->setListIndex(0);
    kindList->setEnabled(kinds_.size() > 1);

    forms::PlainLabel(this, QStringLiteral("previewLabel"), Text(kPreviewCaption), 120, 1000, 3000,
                      255);
    previewGrid =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("previewGrid"), 120, 1280, 10575, 1560);
    previewGrid->setFixedCols(0);

    forms::PlainLabel(this, QStringLiteral("mappingLabel"), Text(kMappingCaption), 120, 2920, 3000,
                      255);
    // Lays the pairs out three to a line. Pair 4 has column 1 and row 1, so its label stands at
    // 3680, 3690 and its list at 4775, 3660. Labels and lists for all places are made once;
    // FillMapping shows those that the kind needs.
    for (size_t i = 0; i < mapLists.size(); ++i) {
        const int col = static_cast<int>(i) % kFieldsPerRow;
        const int row = static_cast<int>(i) / kFieldsPerRow;
        fieldLabels[i] = forms::PlainLabel(this, QStringLiteral("fieldLabel(%1)").arg(i), QString(),
                                           120 + col * 3560, 3270 + row * 420, 1095, 255);
        mapLists[i] = forms::Place<forms::ComboBox>(this, QStringLiteral("mapList(%1)").arg(i),
                                                    1215 + col * 3560, 3240 + row * 420, 2300, 300);
        On(mapLists[i], &forms::ComboBox::clicked, [this] { ChoicesChanged(); });
    }

    skipOption = forms::Place<forms::OptionButton>(this, QStringLiteral("skipOption"), 120, 4560,
                                                   1900, 255, Text(kSkipCaption));
    updateOption = forms::Place<forms::OptionButton>(this, QStringLiteral("updateOption"), 2100,
                                                     4560, 1900, 255, Text(kUpdateCaption));
    skipOption->setValue(true);
    skipRefusedBox = forms::Place<QCheckBox>(this, QStringLiteral("skipRefusedBox"), 4200, 4560,
                                             3600, 255, Text(kSkipRefusedCaption));

    dryRunButton = forms::ActionButton(this, QStringLiteral("dryRunButton"), Text(kDryRunCaption),
                                       120, 4920, 1095, 375);
    importButton = forms::ActionButton(this, QStringLiteral("importButton"), Text(kImportCaption),
                                       1335, 4920, 1095, 375);
    exportButton = forms::ActionButton(this, QStringLiteral("exportButton"), Text(kExportCaption),
                                       2550, 4920, 1335, 375);
    // No button of the sequence works at the start: LoadPreview enables the dry run, Run the
    // import, and ShowReport the export.
    dryRunButton->setEnabled(false);
    importButton->setEnabled(false);
    exportButton->setEnabled(false);
    countsLabel =
        forms::PlainLabel(this, QStringLiteral("countsLabel"), QString(), 4080, 4980, 6615, 255);

    reportGrid =
        forms::Place<forms::FlexGrid>(this, QStringLiteral("reportGrid"), 120, 5400, 10575, 2400);
    reportGrid->setFixedCols(0);

    On(chooseButton, &forms::PushButton::clicked, [this] {
        const QString file =
            forms::AskForFile(this, forms::FileKind::Import,
                              forms::OpenQuestion(Text(kChooseTitle), Text(kFileFilter)));
        // An empty name means that no file was chosen; the present file, its preview and its
        // report then stay.
        if (!file.isEmpty()) UseFile(file);
    });
    On(encodingList, &forms::ComboBox::clicked, [this] {
        if (filling_) return;
        LoadPreview();
    });
    On(kindList, &forms::ComboBox::clicked, [this] {
        if (filling_) return;
        ShowKind();
    });
    // Watching skipOption is enough, because the two options exclude each other and choosing
    // either one toggles it.
    On(skipOption, &forms::OptionButton::toggled, [this] { ChoicesChanged(); });
    On(skipRefusedBox, &QCheckBox::toggled, [this] { ChoicesChanged(); });
    On(dryRunButton, &forms::PushButton::clicked, [this] { Run(true); });
    On(importButton, &forms::PushButton::clicked, [this] { Run(false); });
    On(exportButton, &forms::PushButton::clicked, [this] { ExportReport(); });
}

void frmimport::loadScreen() { ShowKind(); }

imports::Kind frmimport::CurrentKind() const {
    const int index = kindList->listIndex();
    // An index outside the list, such as -1 for no selection, falls back to the first kind. kinds_
    // must therefore hold at least one kind, since at(0) throws on an empty vector.
    return kinds_.at(
        index >= 0 && static_cast<size_t>(index) < kinds_.size() ? static_cast<size_t>(index) : 0);
}

void frmimport::ShowKind() {
    QSettings settings;
    const QString existing =
        settings.value(Text(kSettingsExisting).arg(imports::KindName(CurrentKind()))).toString();
    filling_ = true;
    (existing == QLatin1String(kUpdateSetting) ? updateOption : skipOption)->setValue(true);
    filling_ = false;
    FillMapping();
}

void frmimport::UseFile(const QString& file) {
    // The report was of the file before.
    ClearReport();
    file_ = file;
    fileBox->setText(file);
    filling_ = true;
    // With no encoding selected, LoadPreview passes an empty choice and takes the one that
    // FirstRows reports back. Otherwise the encoding of the previous file would be forced on this
    // one.
    encodingList->setListIndex(-1);
    filling_ = false;
    LoadPreview();
}

void frmimport::LoadPreview() {
    QString used;
    QString error;
    const QString chosen = encodingList->listIndex() >= 0 ? encodingList->text() : QString();
    const bool read = imports::FirstRows(file_, chosen, kPreviewRows, firstRows_, used, error);
    previewGrid->setRows(1);
    if (!read) {
        // Without rows the mapping lists offer no file columns and the dry run stays disabled, so
        // nothing of an earlier file can be imported after a failed read.
        firstRows_.clear();
        forms::MsgBox(error, Text(kWarningTitle));
    }
    int columns = 0;
    // The widest row sets the number of columns, because rows may differ in length: rows of 3, 5
    // and 4 cells give 5. A file without cells still leaves the grid one column.
    for (const QStringList& row : firstRows_)
        columns = std::max(columns, static_cast<int>(row.size()));
    previewGrid->setCols(std::max(columns, 1));
    for (int c = 0; c < columns; ++c) {
        previewGrid->setTextMatrix(0, c, Text(kColumn).arg(c + 1));
        previewGrid->setColWidth(c, 1200);
    }
    previewGrid->beginFill();
    for (const QStringList& row : firstRows_) previewGrid->addRow(row);
    previewGrid->endFill();

    filling_ = true;
    const bool workbook = exchange::IsWorkbook(file_);
    // Shows the encoding that was actually used. A workbook has no such choice, so its list stays
    // disabled, which Run takes as the sign to pass an empty encoding.
    if (read && !workbook) encodingList->setListIndex(encodingList->findText(used));
    encodingList->setEnabled(read && !workbook);
    // Of classes and courses, the file holds what its header names more of.
    if (kinds_.size() > 1 && !firstRows_.isEmpty()) {
        // Starting at -1 lets a kind with a recognised header win even when it names no column. As
        // the comparison is strict, a tie goes to the earlier kind: 3 and 3 keep the first, 2 and
        // 3 pick the second. Without a recognised header the list is not moved.
        int best = -1;
        for (size_t k = 0; k < kinds_.size(); ++k) {
            const imports::Mapping guess = imports::GuessMapping(kinds_[k], firstRows_.first());
            const auto named = std::count_if(guess.columns.begin(), guess.columns.end(),
                                             [](int column) { return column >= 0; });
            if (guess.headerRow && named > best) {
                best = static_cast<int>(named);
                kindList->setListIndex(static_cast<int>(k));
            }
        }
    }
    filling_ = false;
    dryRunButton->setEnabled(read && !firstRows_.isEmpty());
    // Has to follow the choice of the kind above, as it loads the settings and the mapping of
    // whichever kind is now selected.
    ShowKind();
}

void frmimport::FillMapping() {
    const imports::Kind kind = CurrentKind();
    const std::vector<imports::Field>& fields = imports::Fields(kind);
    const QStringList header = firstRows_.value(0);
    const imports::Mapping guess = imports::GuessMapping(kind, header);
    const QStringList remembered =
        QSettings().value(Text(kSettingsColumns).arg(imports::KindName(kind))).toStringList();
    int columns = 0;
    for (const QStringList& row : firstRows_)
        columns = std::max(columns, static_cast<int>(row.size()));

    filling_ = true;
    // Goes over all the places and not just the kind's fields, so that pairs left from a kind with
    // more fields are hidden. There must be at least as many places as the largest kind has
    // fields, since ChosenOptions reads one list per field.
    for (size_t i = 0; i < mapLists.size(); ++i) {
        const bool used = i < fields.size();
        fieldLabels[i]->setVisible(used);
        mapLists[i]->setVisible(used);
        mapLists[i]->clear();
        if (!used) continue;
        fieldLabels[i]->setText(Text(fields[i].column->caption));
        mapLists[i]->addItem(Text(kNoColumn));
        for (int c = 0; c < columns; ++c) {
            mapLists[i]->addItem(guess.headerRow
                                     ? Text(kNamedColumn).arg(c + 1).arg(header.value(c))
                                     : Text(kColumn).arg(c + 1));
        }
        // The operator's own choice of an earlier import wins where the file has that caption.
        int column = i < guess.columns.size() ? guess.columns[i] : -1;
        // A field the operator left out stays out; a caption the file lacks is guessed.
        if (guess.headerRow && remembered.size() == static_cast<qsizetype>(fields.size())) {
            const QString caption = remembered.at(static_cast<qsizetype>(i));
            if (caption.isEmpty()) column = -1;
            for (int c = 0; c < header.size(); ++c)
                if (!caption.isEmpty() && Folded(header.at(c)) == Folded(caption)) column = c;
        }
        // Item 0 is the entry for not importing, so the list is one ahead of the file: no column,
        // -1, becomes item 0 and the third column, 2, becomes item 3. ChosenOptions takes the 1
        // off again.
        mapLists[i]->setListIndex(column + 1);
    }
    filling_ = false;
    ChoicesChanged();
}

imports::Options frmimport::ChosenOptions() const {
    imports::Options options;
    options.kind = CurrentKind();
    // The guess is wanted for what it says of the header row; its columns are replaced below by
    // what the lists show, with -1 for a field left out.
    options.mapping = imports::GuessMapping(options.kind, firstRows_.value(0));
    const size_t fields = imports::Fields(options.kind).size();
    options.mapping.columns.assign(fields, -1);
    for (size_t i = 0; i < fields; ++i) options.mapping.columns[i] = mapLists[i]->listIndex() - 1;
    options.existing = updateOption->value() ? imports::Existing::Update : imports::Existing::Skip;
    options.skipRefused = skipRefusedBox->isChecked();
    return options;
}

// Whatever the operator changes, the import waits for a dry run of the new choices, and the
// report of the old ones goes: it no longer says what the import would do.
void frmimport::ChoicesChanged() {
    if (filling_) return;
    importButton->setEnabled(false);
    // ClearReport empties the label, so the hint is written after it, and only when a report was
    // on show. Without one there is nothing to check again.
    if (ClearReport()) countsLabel->setText(Text(kCheckAgain));
}

bool frmimport::ClearReport() {
    const bool shown = reportShown_;
    reportShown_ = false;
    // This also drops the records noted by the dry run, so an import cannot work from the findings
    // of other choices.
    report_ = {};
    countsLabel->setText({});
    reportGrid->setRows(1);
    exportButton->setEnabled(false);
    return shown;
}

void frmimport::Run(bool dryRun) {
    imports::Options options = ChosenOptions();
    options.dryRun = dryRun;
    // The mapping is checked before any work starts. On a problem the report and the buttons stay
    // as they were.
    const QString problem = imports::MappingProblem(options.kind, options.mapping);
    if (!problem.isEmpty()) {
        forms::MsgBox(problem, Text(kWarningTitle));
        return;
    }
    // Modal, so that no other window runs a statement inside the import's transaction while
    // the progress is shown.
    QProgressDialog progress(Text(kProgressCaption).arg(0), Text(kCancelCaption), 0, 1000, this);
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.setWindowModality(Qt::ApplicationModal);
    // Work that is done within half a second brings up no dialog.
    progress.setMinimumDuration(500);
    // The reader may be at the file's end long before the last row is written: a bar at its
    // maximum must not reset the dialog and forget a cancel pressed meanwhile.
    progress.setAutoReset(false);
    forms::WorkDialogShown(progress);
    options.progress = [&progress](qint64 rows, qint64 position, qint64 size) {
        progress.setLabelText(Text(kProgressCaption).arg(rows));
        // The bar runs from 0 to 1000 whatever the file's size: position 2,500,000 of 10,000,000
        // gives 250. A size of 0 would divide by zero, so the bar then stays at 0.
        progress.setValue(size > 0 ? static_cast<int>(position * 1000 / size) : 0);
        // Lets the dialog handle a click on its cancel button while the import keeps this thread
        // busy; wasCanceled would otherwise not change during the run.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    // The import writes only over what the dry run found; the dry run notes it.
    std::vector<quint64> found;
    if (dryRun) {
        options.noteFound = true;
    } else {
        // The findings are moved out because report_ is replaced by the import's own report. The
        // options hold a pointer to them, so found has to live until ImportFile returns.
        found = std::move(report_.found);
        options.foundByDryRun = &found;
    }
    const QString encoding = encodingList->isEnabled() ? encodingList->text() : QString();
    report_ = imports::ImportFile(file_, encoding, options);
    // Closes the progress dialog before the report and any message box appear.
    progress.reset();
    ShowReport(report_);

    const QStringList summary = imports::Summary(report_).split(u'\n');
    if (dryRun) {
        // With 3 refused rows the import is enabled only if skipping them was chosen for this dry
        // run. Ticking the box afterwards is not enough, since that goes through ChoicesChanged
        // and asks for a new dry run.
        importButton->setEnabled(report_.outcome == imports::Outcome::DryRun &&
                                 (report_.refusedCount == 0 || options.skipRefused));
        if (report_.outcome != imports::Outcome::DryRun)
            forms::MsgBox(summary.value(1), Text(kWarningTitle));
        return;
    }
    // Whether the import was written or not, its findings are used up, so another one needs a new
    // dry run.
    importButton->setEnabled(false);
    if (report_.outcome == imports::Outcome::Written) {
        // Remembered after a successful import alone, so a mapping that was merely tried is not
        // offered next time.
        RememberMapping();
        forms::MsgBox(summary.join(u'\n'), Text(kHintTitle));
    } else {
        forms::MsgBox(summary.join(u'\n'), Text(kWarningTitle));
    }
}

void frmimport::ShowReport(const imports::Report& report) {
    reportShown_ = true;
    countsLabel->setText(imports::Summary(report).split(u'\n').value(0));
    reportGrid->setRows(1);
    const QStringList captions = imports::RefusalCaptions();
    const int widths[] = {900, 2700, 6600};
    reportGrid->setCols(static_cast<int>(captions.size()));
    for (int c = 0; c < captions.size(); ++c) {
        reportGrid->setTextMatrix(0, c, captions.at(c));
        // Columns past the third take the last width: for column 4 the index is limited to 2,
        // which gives 6600.
        reportGrid->setColWidth(c, widths[std::min<size_t>(c, std::size(widths) - 1)]);
    }
    reportGrid->beginFill();
    for (const QStringList& row : imports::RefusalRows(report)) reportGrid->addRow(row);
    reportGrid->endFill();
    exportButton->setEnabled(!report.refused.empty());
}

void frmimport::RememberMapping() const {
    const imports::Kind kind = CurrentKind();
    const QStringList header = firstRows_.value(0);
    const imports::Options options = ChosenOptions();
    QStringList captions;
    // Keeps one caption per field, in field order, with an empty one for a field left out;
    // FillMapping depends on that length and order. Captions are stored and not column numbers, so
    // a column that has moved in the next file is still found.
    for (int column : options.mapping.columns)
        captions << (options.mapping.headerRow && column >= 0 ? header.value(column) : QString());
    QSettings settings;
    settings.setValue(Text(kSettingsColumns).arg(imports::KindName(kind)), captions);
    settings.setValue(
        Text(kSettingsExisting).arg(imports::KindName(kind)),
        options.existing == imports::Existing::Update ? Text(kUpdateSetting) : QString());
    // The settings file holds the database password too: a file this write makes is
    // owner-only. A choice that cannot be kept is only not offered next time.
    base::SaveSettingsOwnerOnly(settings);
}

void frmimport::ExportReport() {
    if (report_.refused.empty()) {
        forms::MsgBox(Text(kNoRows), Text(kHintTitle));
        return;
    }
    QString target = forms::AskForFile(
        this, forms::FileKind::ImportReport,
        forms::SaveQuestion(Text(kExportTitle), Text(kExportName), Text(kExportFilter)));
    if (target.isEmpty()) return;
    const bool csv =
        QFileInfo(target).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    // The format follows the suffix: csv in any case writes CSV, anything else Excel. A bare name
    // gets the matching ending, so 报告 becomes 报告.xlsx.
    if (!csv && QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".xlsx");
    // The report grid shows every refused row: the file holds what the operator reads there,
    // written as every grid's export writes it.
    QString error;
    const exchange::Outcome outcome = forms::WriteGrid(
        reportGrid, target, csv ? forms::GridFile::Csv : forms::GridFile::Excel, error);
    if (outcome == exchange::Outcome::Written) {
        forms::MsgBox(Text(kExported), Text(kHintTitle));
    } else {
        forms::MsgBox(error, Text(kWarningTitle));
    }
}

}  // namespace screens
