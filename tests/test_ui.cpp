// The desktop dialog: the command-line switch, the layout and initial state, adding and
// removing files, "Convert" with its settings, progress, results and messages, the About box,
// and the program's start and end.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "failure_words.h"
#include "frontend/command_line.h"
#include "frontend/run_messages.h"
#include "test_support/scratch_dir.h"
#include "test_support/test_models.h"
#include "ui/about_dialog.h"
#include "ui/artwork.h"
#include "ui/bar_progress.h"
#include "ui/converter_dialog.h"
#include "ui/dialog_units.h"
#include "ui/titled_frame.h"
#include "ui/win32_artwork.h"

namespace kesh {
namespace {

using test::CurrentDir;
using test::ScratchDir;
using test::WriteColourMap;

// Finds a child by its "controlId" property: the first match in findChildren order, or nullptr
// when no child of type Widget carries the id.
template <typename Widget = QWidget>
Widget* Control(const QWidget& dialog, int id) {
    for (Widget* widget : dialog.findChildren<Widget*>()) {
        if (widget->property("controlId").toInt() == id) return widget;
    }
    return nullptr;
}

// The ids of the dialog's controls in focus-chain order, starting from "Add...".
std::vector<int> FocusChainIds(QWidget& dialog) {
    std::vector<int> ids;
    QWidget* start = Control(dialog, kIdAdd);
    QWidget* widget = start;
    // A do/while, so the start widget is recorded before the walk; widgets without a controlId,
    // such as labels and frames, are passed over.
    do {
        const QVariant id = widget->property("controlId");
        if (id.isValid()) ids.push_back(id.toInt());
        // The walk ends on returning to Add, at a null link, or once 50 ids are gathered, so a
        // chain that never closes cannot loop forever.
        widget = widget->nextInFocusChain();
    } while (widget != start && widget != nullptr && ids.size() < 50);
    return ids;
}

// Column 0 of each row: the file name as the list shows it.
std::vector<std::string> ListItems(const QWidget& dialog) {
    auto* list = Control<QTreeWidget>(dialog, kIdFileList);
    std::vector<std::string> items;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        items.push_back(list->topLevelItem(i)->text(0).toStdString());
    }
    return items;
}

// Column 1 of each row: the result text, empty for a file not yet run.
std::vector<std::string> Results(const QWidget& dialog) {
    auto* list = Control<QTreeWidget>(dialog, kIdFileList);
    std::vector<std::string> results;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        results.push_back(list->topLevelItem(i)->text(1).toStdString());
    }
    return results;
}

// The tooltip on the result column of the given row.
std::string Tip(const QWidget& dialog, int item) {
    return Control<QTreeWidget>(dialog, kIdFileList)->topLevelItem(item)->toolTip(1).toStdString();
}

using test::FailureWords;

// Every test ends with no window of its own left open or undeleted.
class DialogTest : public testing::Test {
  protected:
    // Widgets released with deleteLater go only when their deferred-delete events run, so these
    // are delivered first; any top-level window still left belongs to the test.
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty())
            << QApplication::topLevelWidgets().size() << " top-level widgets left";
    }
};

TEST(DialogUnits, ConvertsEachEdgeAndRoundsToTheNearestPixel) {
    // Horizontal units are a quarter of the width 6 and vertical ones an eighth of the height 13:
    // X(164) = 164 * 6 / 4 = 246, and Y(66) = 66 * 13 / 8 = 107.25, rounded to 107.
    const DialogUnits du{6, 13};
    EXPECT_EQ(du.X(164), 246);
    EXPECT_EQ(du.X(3), 5);  // 4.5 rounds up
    EXPECT_EQ(du.Y(66), 107);
    // The width 35 * 6 / 4 = 52.5 rounds to 53, and the height 14 * 13 / 8 = 22.75 rounds to 23.
    EXPECT_EQ(du.Rect(164, 66, 35, 14), QRect(246, 107, 53, 23));
    // 202 * 6 / 4 = 303, and 178 * 13 / 8 = 289.25 rounds to 289.
    EXPECT_EQ(du.Size(202, 178), QSize(303, 289));
}

TEST_F(DialogTest, StartsWithoutTextureSupportShowingTheTemplatesValues) {
    // false: the dialog without texture support.
    ConverterDialog dialog(false);
    EXPECT_EQ(dialog.windowTitle(), "Kesh - OPT to 3DO Converter");
    // The colour map field and the check box are hidden, yet they still hold the starting values
    // checked below.
    EXPECT_TRUE(Control(dialog, kIdColourMap)->isHidden());
    EXPECT_TRUE(Control(dialog, kIdXwaCheck)->isHidden());
    EXPECT_TRUE(Control<QCheckBox>(dialog, kIdXwaCheck)->isChecked());
    EXPECT_EQ(Control<QCheckBox>(dialog, kIdXwaCheck)->text(), "OPTs are XW-Alliance");
    EXPECT_EQ(Control<QLineEdit>(dialog, kIdScale)->text(), "0.00243902");
    EXPECT_EQ(Control<QLineEdit>(dialog, kIdMaxGeo)->text(), "1");
    EXPECT_EQ(Control<QLineEdit>(dialog, kIdColourMap)->text(), "uicolorm.cmp");

    auto* group = Control<QComboBox>(dialog, kIdGroup);
    // Four fixed choices, the first selected, with no free text allowed.
    ASSERT_EQ(group->count(), 4);
    EXPECT_FALSE(group->isEditable());
    EXPECT_EQ(group->currentIndex(), 0);
    EXPECT_EQ(group->itemText(0), "Red (default)");
    EXPECT_EQ(group->itemText(1), "Gold");
    EXPECT_EQ(group->itemText(2), "Blue");
    EXPECT_EQ(group->itemText(3), "Green");

    auto* list = Control<QTreeWidget>(dialog, kIdFileList);
    EXPECT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), "Filename");
    EXPECT_EQ(list->headerItem()->text(1), "Result");
    EXPECT_EQ(list->columnWidth(0), 200);
    EXPECT_FALSE(list->header()->sectionsClickable());
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog.inputFiles().empty());

    auto* add = Control<QPushButton>(dialog, kIdAdd);
    EXPECT_EQ(add->text(), "Add...");
    EXPECT_TRUE(add->isDefault());
    // Focus is only given once the window is shown and exposed.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.focusWidget(), add);  // the first control in tab order
    // The dialog is closed here; the checks that follow read properties that need no window on
    // screen.
    dialog.reject();
    EXPECT_EQ(Control<QPushButton>(dialog, kIdConvert)->text(), "Convert");
    EXPECT_EQ(Control<QPushButton>(dialog, kIdDone)->text(), "Done");
    EXPECT_EQ(Control<QProgressBar>(dialog, kIdProgress)->value(), 0);
    // With neither hint set, the title bar offers no minimise or maximise button.
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    // "Fit engine limits" shows with and without texture support, unchecked.
    auto* fit = dialog.findChild<QCheckBox*>("fitEngineCheck");
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->text(), "Fit engine limits");
    EXPECT_FALSE(fit->isHidden());
    EXPECT_FALSE(fit->isChecked());
}

TEST_F(DialogTest, StartsWithTextureSupportShowingTheColourMapAndTheCheckBox) {
    ConverterDialog dialog(true);
    EXPECT_EQ(dialog.windowTitle(), "Kesh - OPT to 3DO Converter - Tex Support");
    EXPECT_FALSE(Control(dialog, kIdColourMap)->isHidden());
    EXPECT_FALSE(Control(dialog, kIdXwaCheck)->isHidden());
    EXPECT_TRUE(Control<QCheckBox>(dialog, kIdXwaCheck)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(dialog, kIdColourMap)->text(), "uicolorm.cmp");
    EXPECT_EQ(Control<QComboBox>(dialog, kIdGroup)->currentIndex(), 0);
    EXPECT_EQ(Control<QLineEdit>(dialog, kIdScale)->text(), "0.00243902");
    EXPECT_EQ(Control<QLineEdit>(dialog, kIdMaxGeo)->text(), "1");
}

TEST_F(DialogTest, LaysOutTheTemplateInDialogUnitsOfItsFontInTabOrder) {
    ConverterDialog dialog(true);
    // Units come from the dialog's own font, so the expected rectangles follow whatever font the
    // platform gives.
    const DialogUnits du = DialogUnits::ForFont(dialog.font());
    // Equal minimum and maximum sizes fix the dialog's size.
    EXPECT_EQ(dialog.minimumSize(), du.Size(202, 178));
    EXPECT_EQ(dialog.maximumSize(), du.Size(202, 178));
    EXPECT_EQ(Control(dialog, kIdAdd)->geometry(), du.Rect(164, 66, 35, 14));
    EXPECT_EQ(Control(dialog, kIdFileList)->geometry(), du.Rect(40, 3, 159, 60));
    EXPECT_EQ(Control(dialog, kIdXwaCheck)->geometry(), du.Rect(106, 116, 87, 10));
    EXPECT_EQ(Control(dialog, kIdProgress)->geometry(), du.Rect(3, 163, 78, 10));
    EXPECT_EQ(Control(dialog, kIdDone)->geometry(), du.Rect(149, 161, 50, 14));
    auto* fit = dialog.findChild<QCheckBox*>("fitEngineCheck");
    EXPECT_EQ(fit->geometry(), du.Rect(106, 133, 87, 10));
    EXPECT_LE(fit->sizeHint().width(), fit->width());
    EXPECT_FALSE(fit->isHidden());
    // Only controls with an id appear: Add first, the progress bar last.
    EXPECT_EQ(FocusChainIds(dialog),
              (std::vector<int>{kIdAdd, kIdFileList, kIdScale, kIdGroup, kIdMaxGeo, kIdColourMap,
                                kIdXwaCheck, kIdConvert, kIdDone, kIdProgress}));
    // Every label and the check box show their whole text in their template size.
    for (const char* name : {"filesLabel", "scaleLabel", "groupLabel", "maxGeoLabel"}) {
        auto* label = dialog.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        // The text's pixel width in the label's own font must fit the label, and the label must
        // end left of the Scale field.
        EXPECT_LE(label->fontMetrics().boundingRect(label->text()).width(), label->width()) << name;
        EXPECT_LT(label->geometry().right(), Control(dialog, kIdScale)->x()) << name;
    }
    auto* check = Control<QCheckBox>(dialog, kIdXwaCheck);
    EXPECT_LE(check->sizeHint().width(), check->width());
    // The Options frame lies below the fields, so a click on a field reaches the field.
    const QPoint scaleCentre = Control(dialog, kIdScale)->geometry().center();
    // childAt gives the topmost child at the point, so a frame lying over the fields would be
    // returned instead.
    EXPECT_EQ(dialog.childAt(scaleCentre), Control(dialog, kIdScale));
}

TEST_F(DialogTest, AddingKeepsTheListAndTheFilesInStepWithDuplicates) {
    ScratchDir dir;
    // Picking files changes the process's current directory; restore puts it back when the test
    // ends.
    const CurrentDir restore(std::filesystem::current_path().string());
    ConverterDialog dialog(false);
    std::vector<std::vector<std::string>> choices = {
        {dir / "shuttle.opt", dir / "probe.opt"}, {}, {dir / "shuttle.opt"}};
    int calls = 0;
    // Each call hands out the next entry of choices, and at() throws if the picker is asked more
    // than three times.
    dialog.SetFilePicker([&](QWidget* parent) {
        EXPECT_EQ(parent, &dialog);
        return choices.at(calls++);
    });

    Control<QPushButton>(dialog, kIdAdd)->click();
    EXPECT_EQ(ListItems(dialog), (std::vector<std::string>{"shuttle.opt", "probe.opt"}));
    // After a pick, the current directory is the picked files' folder.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));

    std::filesystem::current_path("/");
    // OnAdd is the slot behind the Add button; the empty second choice stands for a cancelled
    // picker.
    dialog.OnAdd();  // cancelled: nothing added, the current directory stays
    EXPECT_EQ(ListItems(dialog).size(), 2u);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path("/"));

    dialog.OnAdd();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ListItems(dialog),
              (std::vector<std::string>{"shuttle.opt", "probe.opt", "shuttle.opt"}));
    // A file added twice appears twice, in the list and in inputFiles, in the order it was picked.
    EXPECT_EQ(dialog.inputFiles(), (std::vector<std::string>{dir / "shuttle.opt", dir / "probe.opt",
                                                             dir / "shuttle.opt"}));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));
}

TEST_F(DialogTest, ShowsWindowsStylePathsByTheirFileName) {
    ConverterDialog dialog(false);
    dialog.SetFilePicker([](QWidget*) {
        // The list shows what follows the last backslash, while inputFiles keeps each path as
        // given.
        return std::vector<std::string>{"C:\\ships\\shuttle.opt", "probe.opt"};
    });
    dialog.OnAdd();
    EXPECT_EQ(ListItems(dialog), (std::vector<std::string>{"shuttle.opt", "probe.opt"}));
    EXPECT_EQ(dialog.inputFiles(),
              (std::vector<std::string>{"C:\\ships\\shuttle.opt", "probe.opt"}));
}

TEST_F(DialogTest, EnterInAFieldPressesAddAndEscapeEndsTheDialog) {
    ConverterDialog dialog(false);
    int picks = 0;
    dialog.SetFilePicker([&](QWidget*) {
        ++picks;
        return std::vector<std::string>{};
    });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Add is the default button, so Return in a line edit presses it and opens the picker once.
    QTest::keyClick(Control(dialog, kIdScale), Qt::Key_Return);
    EXPECT_EQ(picks, 1);
    // Escape rejects the dialog and hides it.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DialogTest, DoneAndTheCloseButtonEndTheDialogAsCancel) {
    ConverterDialog dialog(false);
    dialog.show();
    Control<QPushButton>(dialog, kIdDone)->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The result is set to Accepted first, so the check below shows that close itself leaves
    // Rejected.
    dialog.setResult(QDialog::Accepted);
    dialog.show();
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DialogTest, ReadsTheFieldsAsTheRunTakesThem) {
    ConverterDialog plain(false);
    // The plain dialog's fields read as they start.
    const RunSettings defaults = plain.ReadSettings();
    EXPECT_FALSE(defaults.allowTextures);
    EXPECT_EQ(defaults.textureGroup, 0);
    EXPECT_EQ(defaults.maxGeo, 1);
    EXPECT_EQ(defaults.scale, 0.00243902f);
    EXPECT_EQ(defaults.paletteOffset, 3584);
    EXPECT_FALSE(defaults.fitEngine);
    // A click toggles the unchecked box, so fitEngine turns true.
    plain.findChild<QCheckBox*>("fitEngineCheck")->click();
    EXPECT_TRUE(plain.ReadSettings().fitEngine);

    // Without texture support the colour map field is not read.
    Control<QLineEdit>(plain, kIdColourMap)->setText("other.cmp");
    EXPECT_EQ(plain.ReadSettings().colourMapFile, "uicolorm.cmp");

    ConverterDialog dialog(true);
    Control<QComboBox>(dialog, kIdGroup)->setCurrentIndex(3);
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // "  -2x" gives -2.
    Control<QLineEdit>(dialog, kIdMaxGeo)->setText("  -2x");
    Control<QLineEdit>(dialog, kIdScale)->setText("0,5");
    Control<QLineEdit>(dialog, kIdColourMap)->setText("maps/alt.cmp");
    Control<QCheckBox>(dialog, kIdXwaCheck)->setChecked(false);
    const RunSettings settings = dialog.ReadSettings();
    EXPECT_TRUE(settings.allowTextures);
    EXPECT_EQ(settings.textureGroup, 3);
    EXPECT_EQ(settings.maxGeo, -2);
    EXPECT_EQ(settings.scale, 0.0f);  // a comma ends the number, whatever the user's locale
    EXPECT_EQ(settings.colourMapFile, "maps/alt.cmp");
    // With the XW-Alliance box unchecked the offset is 7680, not the 3584 read with the box
    // checked.
    EXPECT_EQ(settings.paletteOffset, 7680);

    Control<QLineEdit>(dialog, kIdScale)->setText("not a number");
    Control<QLineEdit>(dialog, kIdMaxGeo)->setText("none");
    // Text that is no number at all reads as 0 in both fields.
    EXPECT_EQ(dialog.ReadSettings().scale, 0.0f);
    EXPECT_EQ(dialog.ReadSettings().maxGeo, 0);
}

TEST_F(DialogTest, ConvertHandsTheFilesAndTheCheckBoxChoiceToTheRun) {
    ScratchDir dir;
    // The colour map is written to the current directory, where the run looks for the default
    // name.
    const CurrentDir here(dir.path());
    WriteColourMap(dir / "uicolorm.cmp");
    ConverterDialog dialog(true);
    dialog.SetFilePicker([](QWidget*) {
        return std::vector<std::string>{"/none/a.opt", "/none/b.opt"};
    });
    dialog.OnAdd();
    std::vector<RunSettings> runs;
    // The runner stands in for the conversion: it checks that it gets the dialog's files and that
    // the wait cursor is set while it runs, then records the settings.
    dialog.SetRunner(
        [&](const RunSettings& settings, const std::vector<std::string>& files, RunEvents&) {
            EXPECT_EQ(files, dialog.inputFiles());
            EXPECT_NE(QApplication::overrideCursor(), nullptr);
            // Guarded so that a missing cursor fails only the check above instead of being
            // dereferenced.
            if (QApplication::overrideCursor() != nullptr) {
                EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            }
            runs.push_back(settings);
            return RunReport{};
        });
    auto* convert = Control<QPushButton>(dialog, kIdConvert);
    // One run with the box checked, then one after unchecking it.
    convert->click();
    Control<QCheckBox>(dialog, kIdXwaCheck)->click();
    convert->click();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].paletteOffset, 3584);
    EXPECT_EQ(runs[1].paletteOffset, 7680);
    // The override cursor is gone once each run has returned.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dialog.inputFiles().size(), 2u);  // a run leaves the list as it was
}

// The values the progress bar takes, in order, while the dialog lives.
void WatchProgress(const ConverterDialog& dialog, std::vector<int>& values) {
    // With the bar as the connection's context, the connection ends when the bar is destroyed;
    // values must outlive every change of the bar's value.
    auto* bar = Control<QProgressBar>(dialog, kIdProgress);
    QObject::connect(bar, &QProgressBar::valueChanged, bar,
                     [&values](int value) { values.push_back(value); });
}

TEST_F(DialogTest, ConvertWritesEach3doBesideItsInputAndStepsThreeTimesPerFile) {
    ScratchDir dir;
    const CurrentDir restore(std::filesystem::current_path().string());
    test::WriteFileBytes(dir / "alfa.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "bravo.opt", test::SmallShipOpt());
    ConverterDialog dialog(false);
    dialog.SetFilePicker([&](QWidget*) {
        return std::vector<std::string>{dir / "alfa.opt", dir / "bravo.opt"};
    });
    dialog.OnAdd();
    std::vector<int> values;
    WatchProgress(dialog, values);

    Control<QPushButton>(dialog, kIdConvert)->click();
    // Three steps per file for two files give 1 to 6, and the bar returns to 0 once the run ends.
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(Control<QProgressBar>(dialog, kIdProgress)->maximum(), 6);
    EXPECT_EQ(test::ListDir(dir.path()),
              (std::vector<std::string>{"alfa.3do", "alfa.opt", "bravo.3do", "bravo.opt"}));
    // The written model holds the 3DO header line with its CRLF ending.
    EXPECT_NE(test::ReadFileText(dir / "alfa.3do").find("3DO 2.2\r\n"), std::string::npos);
}

TEST_F(DialogTest, ConvertWithTexturesWritesMatFilesInThePickedFolder) {
    ScratchDir dir;
    const CurrentDir restore(std::filesystem::current_path().string());
    test::WriteFileBytes(dir / "alfa.opt", test::SmallShipOpt());
    test::WriteFileBytes(dir / "bravo.opt", test::SmallShipOpt());
    WriteColourMap(dir / "uicolorm.cmp");
    ConverterDialog dialog(true);
    // The picker's folder becomes the current directory, so the MAT files land beside the
    // models; the colour map is looked for there too.
    dialog.SetFilePicker([&](QWidget*) {
        return std::vector<std::string>{dir / "alfa.opt", dir / "bravo.opt"};
    });
    dialog.OnAdd();
    std::vector<int> values;
    WatchProgress(dialog, values);

    Control<QPushButton>(dialog, kIdConvert)->click();
    // With textures, the same two files take eight steps.
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(Control<QProgressBar>(dialog, kIdProgress)->maximum(), 8);
    // The MAT files land in dir because the picker made it the current directory.
    EXPECT_EQ(test::ListDir(dir.path()),
              (std::vector<std::string>{"alfa.3do", "alfa.opt", "alfa_00000.mat", "brav_00000.mat",
                                        "bravo.3do", "bravo.opt", "uicolorm.cmp"}));
}

// Converts through the real run and keeps its report; counts the messages shown.
struct RunWatch {
    // Swaps the dialog's runner for the real RunConversion, keeping the last report and counting
    // runs; the notifier records each message text instead of showing a box.
    explicit RunWatch(ConverterDialog& dialog) {
        dialog.SetRunner([this](const RunSettings& settings, const std::vector<std::string>& files,
                                RunEvents& events) {
            report = RunConversion(settings, files, events);
            ++runs;
            return report;
        });
        dialog.SetNotifier([this, &dialog](QWidget* parent, const QString& message) {
            EXPECT_EQ(parent, &dialog);
            messages.push_back(message.toStdString());
        });
    }

    RunReport report;
    int runs = 0;
    std::vector<std::string> messages;
};

TEST_F(DialogTest, ARunShowsEachFilesResultAndSumsUpAFailureInOneMessage) {
    ScratchDir dir;
    const CurrentDir restore(std::filesystem::current_path().string());
    test::WriteFileBytes(dir / "good.opt", test::SmallShipOpt());
    test::WriteFileText(dir / "broken.opt", "These bytes are no OPT model at all.");
    ConverterDialog dialog(false);
    RunWatch watch(dialog);
    // AddFiles adds paths directly, without the picker.
    dialog.AddFiles({dir / "good.opt", dir / "broken.opt"});
    EXPECT_EQ(Results(dialog), (std::vector<std::string>{"", ""}));  // nothing run yet

    Control<QPushButton>(dialog, kIdConvert)->click();
    ASSERT_EQ(watch.report.files.size(), 2u);
    // FailureWords gives the text the dialog shows for a failed file; it must not be empty for the
    // comparisons below to mean anything.
    const std::string failure = FailureWords(watch.report.files[1]);
    ASSERT_FALSE(failure.empty());
    EXPECT_EQ(Results(dialog), (std::vector<std::string>{"Converted", failure}));
    ASSERT_EQ(watch.messages.size(), 1u);
    // One message sums up the run: the converted count out of all files, then each failed file's
    // name with its failure and a full stop.
    EXPECT_EQ(watch.messages[0], "1 of 2 files converted.\nbroken.opt: " + failure + ".");
    // The tooltip names the input in full and what was written from it.
    EXPECT_EQ(Tip(dialog, 0), dir / "good.opt" + "\n3DO file: " + dir / "good.3do");
    // The broken file's tooltip starts with its full path and includes the failure text.
    EXPECT_EQ(Tip(dialog, 1).substr(0, (dir / "broken.opt").size()), dir / "broken.opt");
    EXPECT_NE(Tip(dialog, 1).find(failure), std::string::npos);
    EXPECT_EQ(Tip(dialog, 1).find("3DO file:"), std::string::npos);  // nothing was written

    // A file added since shows no result until the next run; a run without a failure shows
    // its results and no message.
    dialog.AddFiles({dir / "good.opt"});
    EXPECT_EQ(Results(dialog), (std::vector<std::string>{"Converted", failure, ""}));
    auto* list = Control<QTreeWidget>(dialog, kIdFileList);
    // Row 1 is the broken file; removing it leaves two good ones for the next run.
    list->topLevelItem(1)->setSelected(true);
    dialog.removeAction()->trigger();
    Control<QPushButton>(dialog, kIdConvert)->click();
    EXPECT_EQ(Results(dialog), (std::vector<std::string>{"Converted", "Converted"}));
    // Still one message in all: a run in which every file converts shows none.
    EXPECT_EQ(watch.messages.size(), 1u);
}

TEST_F(DialogTest, TheColourMapTipSaysWhichFileTheNameResolvesToNow) {
    ScratchDir empty;
    ScratchDir ships;
    // The current directory starts in an empty folder, so the default name is not found there.
    const CurrentDir here(empty.path());
    WriteColourMap(ships / "uicolorm.cmp");
    WriteColourMap(ships / "short.cmp", 100);
    ConverterDialog dialog(true);
    auto* field = Control<QLineEdit>(dialog, kIdColourMap);
    // The tooltip gives the field's text, an arrow, the absolute path it resolves to and, when
    // that file cannot be used, why.
    EXPECT_EQ(field->toolTip().toStdString(),
              "uicolorm.cmp \u2192 " + empty / "uicolorm.cmp" + ", not found");

    // The picker moves the current directory, and the name with it.
    dialog.SetFilePicker([&](QWidget*) { return std::vector<std::string>{ships / "a.opt"}; });
    dialog.OnAdd();
    EXPECT_EQ(field->toolTip().toStdString(), "uicolorm.cmp \u2192 " + ships / "uicolorm.cmp");
    field->setText("short.cmp");
    // A file shorter than the 832 bytes of a full map is reported with its size.
    EXPECT_EQ(field->toolTip().toStdString(),
              "short.cmp \u2192 " + ships / "short.cmp" + ", too short: 100 of 832 bytes");
    // A relative path through ".." into the empty folder; the tooltip shows it resolved to that
    // folder's x.cmp, without the ".." part.
    field->setText("../" + QString::fromStdString(std::filesystem::path(empty.path()).filename()) +
                   "/x.cmp");
    // substr skips the echoed field text, whose length is the field's own.
    EXPECT_EQ(field->toolTip().toStdString().substr(field->text().size()),
              " \u2192 " + empty / "x.cmp" + ", not found");
}

// A drop of local files and folders, as a file manager hands them over.
void Drop(QWidget& target, const std::vector<std::string>& paths, bool* accepted = nullptr) {
    // The mime data lives on the stack and outlives both events, which sendEvent delivers before
    // returning.
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.push_back(QUrl::fromLocalFile(path.c_str()));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    if (accepted != nullptr) *accepted = enter.isAccepted();
    // A refused drag-enter means no drop follows, as with a real drag.
    if (!enter.isAccepted()) return;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
}

TEST_F(DialogTest, DroppedFilesAndFoldersAreAddedInOrderWithEveryOptBelowAFolder) {
    ScratchDir dir;
    const CurrentDir restore(std::filesystem::current_path().string());
    // OPT files with extensions in mixed case, some in a nested folder, with files of other kinds
    // beside them.
    std::filesystem::create_directories(dir / "fleet/deeper");
    for (const char* name : {"b.opt", "a.opt", "notes.txt", "fleet/y.opt", "fleet/Z.OPT",
                             "fleet/deeper/x.Opt", "fleet/readme.txt"}) {
        test::WriteFileText(dir / name, "");
    }
    ConverterDialog dialog(false);
    EXPECT_TRUE(dialog.acceptDrops());
    Drop(dialog, {dir / "b.opt", dir / "a.opt", dir / "fleet"});
    // Dropped files keep their order; the folder expands to every file ending in .opt in any case,
    // at any depth, in path order, so Z.OPT comes before deeper/x.Opt and y.opt after it.
    EXPECT_EQ(dialog.inputFiles(),
              (std::vector<std::string>{dir / "b.opt", dir / "a.opt", dir / "fleet/Z.OPT",
                                        dir / "fleet/deeper/x.Opt", dir / "fleet/y.opt"}));
    EXPECT_EQ(ListItems(dialog),
              (std::vector<std::string>{"b.opt", "a.opt", "Z.OPT", "x.Opt", "y.opt"}));
    // As after "Add...", the MAT files of the next run land beside the first file.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir.path()));

    // A drop of anything else is refused, also over a text field.
    bool accepted = true;
    // A drop holding only a text file is refused at drag-enter.
    Drop(dialog, {dir / "notes.txt"}, &accepted);
    EXPECT_FALSE(accepted);
    // Qt's line edits take drops by default; here the Scale field has that turned off, so a drop
    // over it is handled by the dialog.
    EXPECT_FALSE(Control(dialog, kIdScale)->acceptDrops());
    EXPECT_EQ(dialog.inputFiles().size(), 5u);
}

TEST_F(DialogTest, DeleteAndRemoveTakeTheSelectedFilesAndRemoveAllEmptiesTheList) {
    ConverterDialog dialog(false);
    dialog.AddFiles({"/s/a.opt", "/s/b.opt", "/s/c.opt", "/s/d.opt"});
    auto* list = Control<QTreeWidget>(dialog, kIdFileList);
    // The list's context menu is built from its actions, which include Remove and Remove all.
    EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(list->actions().contains(dialog.removeAction()));
    EXPECT_TRUE(list->actions().contains(dialog.removeAllAction()));
    EXPECT_EQ(dialog.removeAction()->text(), "Remove");
    EXPECT_EQ(dialog.removeAllAction()->text(), "Remove all");
    EXPECT_FALSE(dialog.removeAction()->isEnabled());  // nothing selected yet

    dialog.show();
    dialog.activateWindow();
    // Key events reach the list only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    list->setFocus();
    // Setting the current item also selects it, so Delete removes b.opt.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(ListItems(dialog), (std::vector<std::string>{"a.opt", "c.opt", "d.opt"}));
    EXPECT_EQ(dialog.inputFiles(), (std::vector<std::string>{"/s/a.opt", "/s/c.opt", "/s/d.opt"}));

    // Two rows selected together are both removed by one trigger.
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    dialog.removeAction()->trigger();
    EXPECT_EQ(ListItems(dialog), (std::vector<std::string>{"c.opt"}));
    EXPECT_EQ(dialog.inputFiles(), (std::vector<std::string>{"/s/c.opt"}));

    dialog.removeAllAction()->trigger();
    EXPECT_TRUE(ListItems(dialog).empty());
    EXPECT_TRUE(dialog.inputFiles().empty());
    // Remove all is disabled once the list is empty.
    EXPECT_FALSE(dialog.removeAllAction()->isEnabled());
    dialog.reject();
}

TEST_F(DialogTest, TheColumnsFillTheListWidthAndALongResultIsWholeInItsTooltip) {
    ConverterDialog dialog(false);
    dialog.AddFiles({"/s/a.opt"});
    // A canned report: one file that failed to open with ENOENT.
    RunReport report;
    report.files.resize(1);
    report.files[0].inputPath = "/s/a.opt";
    report.files[0].load = Fail(Failure::CannotOpen, ENOENT);
    dialog.SetRunner(
        [&](const RunSettings&, const std::vector<std::string>&, RunEvents&) { return report; });
    // The notifier swallows the message, so no box opens.
    dialog.SetNotifier([](QWidget*, const QString&) {});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.OnConvert();
    // Lets the list settle its column layout after the run before the widths are read.
    QCoreApplication::processEvents();
    auto* list = Control<QTreeWidget>(dialog, kIdFileList);
    EXPECT_EQ(list->columnWidth(0), 200);
    // Column 0 keeps its 200 pixels and column 1 takes the rest of the viewport.
    EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
    // The tooltip holds the failure words whole, whatever fits in the column.
    EXPECT_NE(Tip(dialog, 0).find(FailureWords(report.files[0])), std::string::npos);
    dialog.reject();
}

TEST_F(DialogTest, TheOptionsTitleInterruptsTheFramesTopLine) {
    ConverterDialog dialog(false);
    auto* frame = dialog.findChild<TitledFrame*>("optionsFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->title(), "Options");
    // The top line runs at half the font height, through the middle of the title text.
    EXPECT_EQ(frame->LineTop(), frame->fontMetrics().height() / 2);
    const QImage picture = frame->grab().toImage();
    const QRgb background = frame->palette().window().color().rgb();
    const int line = frame->LineTop();
    // The line runs along the top right of the title, and stops before it.
    EXPECT_NE(picture.pixel(frame->width() - 10, line), background);
    // One average character width plus a pixel from the left, on the line's row, only background
    // shows, so the line is broken by the title.
    EXPECT_EQ(picture.pixel(frame->fontMetrics().averageCharWidth() + 1, line), background);
    // Halfway down at x 1, the frame's left side is drawn.
    EXPECT_NE(picture.pixel(1, frame->height() / 2), background);  // the left side
}

TEST_F(DialogTest, BarProgressBehavesLikeAStandardProgressControl) {
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(0);
    BarProgress progress(bar);
    progress.SetStep(1);
    // A QProgressBar with a range of 0 to 0 shows a busy animation; BarProgress sets 0 to 1
    // instead.
    progress.SetRange(0, 0);
    // An empty range shows an empty bar, not a busy animation.
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 1);
    EXPECT_EQ(bar.value(), 0);

    progress.SetRange(0, 2);
    EXPECT_EQ(bar.maximum(), 2);
    progress.Step();
    EXPECT_EQ(bar.value(), 1);
    progress.Step();
    progress.Step();
    // The third step would reach 3 but stops at the maximum, 2.
    EXPECT_EQ(bar.value(), 2);  // never beyond the upper bound
    progress.SetPosition(0);
    EXPECT_EQ(bar.value(), 0);
}

// Closes the next modal window from the event loop it runs, noting its title.
class ModalCloser {
  public:
    // close_ is handed the modal widget and must end it, for instance by clicking its button.
    explicit ModalCloser(std::function<void(QWidget&)> close) : close_(std::move(close)) {
        // A single-shot timer with zero interval fires on the next pass of an event loop, which
        // here is the loop the modal box runs, so the timeout finds the box as the active modal
        // widget.
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // With no modal window up when the timer fires, nothing is done and the timer does not
            // fire again.
            if (modal == nullptr) return;
            title = modal->windowTitle().toStdString();
            close_(*modal);
        });
        timer_.start();
    }

    // The closed window's title, empty if none was found.
    std::string title;

  private:
    std::function<void(QWidget&)> close_;
    QTimer timer_;  // stops with the closer, so a box that never opened leaves no timer
};

TEST_F(DialogTest, TheContextMenuEntryOpensTheAboutBoxUntilOk) {
    ConverterDialog dialog(false);
    EXPECT_EQ(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
    ASSERT_TRUE(dialog.actions().contains(dialog.aboutAction()));
    EXPECT_EQ(dialog.aboutAction()->text(), "&About Kesh...");
    EXPECT_EQ(dialog.aboutAction()->shortcut(), QKeySequence(Qt::Key_F1));

    dialog.show();
    std::string version;
    // The closer is made before the trigger, since the trigger blocks in the About box's loop
    // until the box is closed.
    ModalCloser closer([&](QWidget& about) {
        auto* line = about.findChild<QLabel*>("versionLine");
        // The version line is read before OK closes the box.
        if (line != nullptr) version = line->text().toStdString();
        auto* ok = about.findChild<QPushButton*>("okButton");
        // A failed ASSERT here returns only from the lambda, not from the test.
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), "OK");
        ok->click();
    });
    dialog.aboutAction()->trigger();
    EXPECT_EQ(closer.title, "About Kesh");
    EXPECT_EQ(version, "Kesh Version 1.0");
    EXPECT_TRUE(dialog.isVisible());  // back to the main dialog
    dialog.reject();
}

TEST_F(DialogTest, F1OpensTheAboutBoxUntilEscape) {
    ConverterDialog dialog(true);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Escape rejects the About box.
    ModalCloser closer([](QWidget& about) { QTest::keyClick(&about, Qt::Key_Escape); });
    // F1 is the About action's shortcut; the window must be active for it to fire.
    QTest::keyClick(&dialog, Qt::Key_F1);
    EXPECT_EQ(closer.title, "About Kesh");
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
}

TEST_F(DialogTest, TheAboutBoxShowsTheIconVersionCreditsAndPicture) {
    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), "About Kesh");
    const DialogUnits du = DialogUnits::ForFont(about.font());
    // The box is at least 235 by 70 dialog units of its own font.
    EXPECT_EQ(about.minimumSize(), du.Size(235, 70));
    auto* picture = about.findChild<QLabel*>("aboutPicture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(64, 44));
    EXPECT_EQ(picture->frameShape(), QFrame::Box);
    EXPECT_EQ(picture->midLineWidth(), 1);  // the inner line of the double border
    auto* icon = about.findChild<QLabel*>("aboutIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    // Each text fits its place without being cut.
    for (const char* name : {"versionLine", "creditLine", "creditText"}) {
        auto* label = about.findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_FALSE(label->text().isEmpty()) << name;
        // The text's bounding rectangle inside a large box, so its line breaks count, compared
        // with the label's size.
        const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, 10000, 10000),
                                                               Qt::AlignLeft, label->text());
        EXPECT_LE(needed.width(), label->width()) << name;
        EXPECT_LE(needed.height(), label->height()) << name;
    }
}

TEST(Artwork, PaintsTheIconInBothSizesAndThePicture) {
    for (const int size : {16, 32}) {
        const QImage icon = PaintAppIcon(size);
        EXPECT_EQ(icon.size(), QSize(size, size));
        // The centre pixel differs from one near the left edge, so the icon is not one flat fill.
        EXPECT_NE(icon.pixel(size / 2, size / 2), icon.pixel(1, size / 2));
    }
    const QImage picture = PaintAboutPicture();
    EXPECT_EQ(picture.size(), QSize(64, 44));
    // The top-left and the bottom middle differ, so the picture is not one colour.
    EXPECT_NE(picture.pixel(0, 0), picture.pixel(32, 43));
    const QList<QSize> sizes = AppIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

TEST(Artwork, TheWindowsIconAndPictureBesideTheResourceScriptAreTheOnesPaintedNow) {
    // Out of date: cmake --build BUILD --target regenerate-win32-artwork
    const std::string folder = std::string(KESH_SOURCE_DIR) + "/ui/win32/";
    // The icon file's bytes as built from the painted artwork; the files in the source tree must
    // match them byte for byte.
    const std::vector<uint8_t> icon = Win32IconFile();
    EXPECT_EQ(test::ReadFileBytes(folder + "kesh.ico"), icon);
    EXPECT_EQ(test::ReadFileBytes(folder + "about.bmp"), Win32AboutBitmapFile());
    // Both icon sizes, 16 colours each.
    ASSERT_GE(icon.size(), 38u);
    // ICO layout: bytes 4 and 5 count the images, here 2; each entry starts with width, height and
    // colour count, at 6, 7, 8 for the first and 22, 23, 24 for the second, so 32 and 16 pixels
    // wide with 16 colours each.
    EXPECT_EQ(icon[4], 2);
    EXPECT_EQ(icon[6], 32);
    EXPECT_EQ(icon[8], 16);
    EXPECT_EQ(icon[22], 16);
    EXPECT_EQ(icon[24], 16);
}

// The program itself: started with the switch and other words, it shows the dialog and ends
// with status 0 once the dialog is closed (here by its screenshot hook).
TEST(Program, EndsWhenItsDialogCloses) {
    ScratchDir dir;
    // The shell runs the program offscreen with both screenshot variables set; single quotes keep
    // paths with spaces whole, and all output is discarded so only the exit status counts.
    const std::string command = "QT_QPA_PLATFORM=offscreen KESH_SCREENSHOT='" + (dir / "d.png") +
                                "' KESH_SCREENSHOT_ABOUT='" + (dir / "a.png") + "' '" + KESH_PATH +
                                "' ship.opt -allow_textures >/dev/null 2>&1";
    // std::system gives the wait status, which is 0 only for a normal exit with status 0.
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(test::FileExists(dir / "d.png"));
    EXPECT_TRUE(test::FileExists(dir / "a.png"));
    // Nothing but the pictures is written.
    EXPECT_EQ(test::ListDir(dir.path()), (std::vector<std::string>{"a.png", "d.png"}));
}

// What a command prints on standard output, and its exit status.
std::pair<std::string, int> Output(const std::string& command) {
    // popen runs the command through the shell and reads its standard output.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {"", -1};
    std::string text;
    char buffer[256];
    // fread gives 0 at the end of the output or on an error, which ends the loop.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    // pclose waits for the command and gives its wait status, 0 for exit status 0; -1 marks a pipe
    // that did not open.
    return {text, pclose(pipe)};
}

// --version and --help answer without a display: no window is opened.
TEST(Program, PrintsItsVersionOrUsageAndEndsWithoutADialog) {
    // DISPLAY and WAYLAND_DISPLAY are removed and the xcb platform forced, so any attempt to open
    // the display fails and only a run that opens no window can print and exit 0.
    const std::string kesh =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '") + KESH_PATH + "'";
    // The stray word allow_textures, without its dash, does not keep --version from answering.
    EXPECT_EQ(Output(kesh + " allow_textures --version 2>/dev/null"),
              (std::pair<std::string, int>{"Kesh Version 1.0\n", 0}));
    const auto [usage, status] = Output(kesh + " --help 2>/dev/null");
    EXPECT_EQ(status, 0);
    // InfoText gives the usage text the program is expected to print.
    EXPECT_EQ(usage, InfoText(InfoRequest::Help));
}

}  // namespace
}  // namespace kesh

int main(int argc, char** argv) {
    // Set before the QApplication exists, since the platform plugin is chosen when it is built; a
    // value already in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // InitGoogleTest takes its own flags out of argv first, so QApplication sees only the rest.
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // On Unix a QApplication sets the C locale from the environment, so LC_NUMERIC goes back to
    // "C" afterwards, keeping the decimal point a full stop.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
