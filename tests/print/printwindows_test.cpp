/*
 * Tests the print setup window, the template editor and the print preview against a prepared
 * program state and its layout files, driving each window through its slots, buttons and synthetic
 * events. Each test then checks the dialogs raised, the widget values and the layout files that
 * result. Test pages go to a PDF named in local config. When pdftotext is on the path, pdfWords
 * extracts each word's top-left corner, and printedAt compares it with the positions
 * placeTemplateTestTexts computes from the same layout, metrics and offsets. Modal windows are
 * driven by a timer step that retries until QApplication::activeModalWidget returns the expected
 * window.
 */
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "core/localconfig.h"
#include "core/windowregistry.h"
#include "print/invoiceprinter.h"
#include "print/registerwindows.h"
#include "print/templatebuilder.h"
#include "print/tfrmprintpreview.h"
#include "print/tfrmprintsetup.h"
#include "print/tfrmprinttemplate.h"
#include "tests/support/mainfixture.h"
#include "tests/support/testroot.h"
#include "tests/support/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QSet>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
// Reads a whole file. The result of open is ignored, so a missing file yields an empty array,
// which differs from any non-empty contents it is compared with.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Linear search by Name that returns the first match or nullptr. The pointer points into l.items,
// so it stays valid only while that layout lives and is unchanged.
const PrintItem* itemNamed(const PrintLayout& l, const QString& name)
{
    for (const PrintItem& it : l.items)
        if (it.Name == name)
            return &it;
    return nullptr;
}

// Words of a PDF page with their top-left corners in points; empty without pdftotext.
QList<QPair<QString, QPointF>> pdfWords(const QString& pdf)
{
    // With -bbox, pdftotext writes one word element per word carrying its box coordinates in
    // points, and "-" sends that listing to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Waits up to 30 seconds. If the program cannot start, standard output is empty and the
    // returned list is empty.
    p.waitForFinished(30000);
    QList<QPair<QString, QPointF>> out;
    // Captures xMin, yMin and the word text. Being static, the expression is compiled once for all
    // calls.
    static const QRegularExpression re(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    for (auto it = re.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const auto m = it.next();
        // Words are folded with NFKC plus one code point replacement, and printedAt folds expected
        // texts the same way, so both sides compare in one form.
        out << qMakePair(m.captured(3).normalized(QString::NormalizationForm_KC).replace(QChar(0x2EA0), QChar(0x6C11)),
                         QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return out;
}

bool printedAt(const QList<QPair<QString, QPointF>>& words, const PlacedText& t)
{
    // Layout positions are in printer units at kPrinterDpi; multiplying by 72/kPrinterDpi converts
    // them to PDF points, the unit pdftotext reports.
    const double pt = 72.0 / kPrinterDpi;
    // A word matches only on equal folded text, an x within 2 pt and a y tolerance that grows with
    // size: FontSize 10 allows under 4 pt, FontSize 20 under 7 pt.
    for (const auto& w : words)
        if (w.first == t.text.normalized(QString::NormalizationForm_KC).replace(QChar(0x2EA0), QChar(0x6C11)) && std::abs(w.second.x() - t.x * pt) < 2.0 &&
            std::abs(w.second.y() - t.y * pt) < 1.0 + 0.3 * t.FontSize) // the tool measures tops by its own ascent
            return true;
    return false;
}

// The words printed near a text, for failure messages.
std::string near(const QList<QPair<QString, QPointF>>& words, const PlacedText& t)
{
    // Lists every extracted word within 12 pt vertically and 60 pt horizontally of the expected
    // spot, a wider window than printedAt uses, so near misses appear in the message.
    const double pt = 72.0 / kPrinterDpi;
    QString out = QStringLiteral("expected %1 at %2,%3:").arg(t.text).arg(t.x * pt).arg(t.y * pt);
    for (const auto& w : words)
        if (std::abs(w.second.y() - t.y * pt) < 12.0 && std::abs(w.second.x() - t.x * pt) < 60.0)
            out += QStringLiteral(" [%1 %2,%3]").arg(w.first).arg(w.second.x()).arg(w.second.y());
    return out.toStdString();
}

// Tests that need word positions skip or return early when this is false; the PDF file itself is
// still produced and checked to exist.
bool havePdfTools() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }
} // namespace

// Every test starts from root.startProgramState(). dialogs records each dialog raised (icon, text,
// buttons) for the checks and supplies scripted answers such as fontAnswers.
class PrintWindows : public ::testing::Test {
protected:
    void SetUp() override { root.startProgramState(); }
    TestRoot root;
    ScopedScriptedDialogs dialogs;
};

TEST_F(PrintWindows, SetupSelectsTheInvoiceKindAndShowsItsOffsets)
{
    // Writes LEFT 4 and TOP -3 into the 00001 layout so its offsets differ from those of the 00000
    // layout.
    LayoutDocument doc(LayoutPaths::print(QStringLiteral("00001")));
    doc.root().setAttribute(QStringLiteral("LEFT"), 4);
    doc.root().setAttribute(QStringLiteral("TOP"), -3);
    doc.save();
    DataModule1->KindCode = QStringLiteral("00001");
    // Runs both modes in one test so that PrintSetupFromInvoice is the only difference: with it
    // set, the window selects KindCode's layout and shows 4 and -3; without it, it selects 00000
    // and shows that file's offsets.
    for (bool fromInvoice : {true, false}) {
        DataModule1->PrintSetupFromInvoice = fromInvoice;
        TfrmPrintSetup w;
        w.FormCreate();
        EXPECT_EQ(w.dbgFPZL->rowCount(), 3);
        EXPECT_EQ(w.currentCode(), fromInvoice ? QStringLiteral("00001") : QStringLiteral("00000"));
        const PrintLayout first = readPrintLayout(LayoutPaths::print(QStringLiteral("00000")));
        EXPECT_EQ(w.SpinEditLeft->value(), fromInvoice ? 4 : first.LEFT);
        EXPECT_EQ(w.SpinEditTop->value(), fromInvoice ? -3 : first.TOP);
        EXPECT_TRUE(w.btnPrintAdvanced->isEnabled());
        EXPECT_FALSE(w.imgInvoice->pixmap().isNull());
    }
}

TEST_F(PrintWindows, SetupWithoutPictureOrLayoutCannotSaveTestOrEdit)
{
    // Removes the 00002 picture and the 00001 layout, then writes a 00000 layout with no TOP
    // attribute, so no template is usable when the window opens.
    ASSERT_TRUE(QFile::remove(LayoutPaths::picture(QStringLiteral("00002"))));
    ASSERT_TRUE(QFile::remove(LayoutPaths::print(QStringLiteral("00001"))));
    QFile broken(LayoutPaths::print(QStringLiteral("00000")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("<Template Name=\"00000\" Scaling=\"1.0\" LEFT=\"1\" PaperX=\"1900\" PaperY=\"1270\"/>");
    broken.close();
    TfrmPrintSetup w;
    w.FormCreate();
    // FormCreate reports the missing TOP once, with an error icon, and leaves saving disabled.
    ASSERT_EQ(dialogs->shown.size(), 1) << "the layout without TOP is reported";
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);
    EXPECT_TRUE(dialogs->lastText().contains(QStringLiteral("TOP")));
    EXPECT_FALSE(w.btnPrintSave->isEnabled());
    // Restores 00000 from its defaults. QFile::copy does not overwrite an existing file, so on
    // failure the file is removed and copied again.
    ASSERT_TRUE(QFile::copy(LayoutPaths::defaults(QStringLiteral("00000")), LayoutPaths::print(QStringLiteral("00000"))) ||
                (QFile::remove(LayoutPaths::print(QStringLiteral("00000"))) &&
                 QFile::copy(LayoutPaths::defaults(QStringLiteral("00000")), LayoutPaths::print(QStringLiteral("00000")))));
    // Clicking a row re-reads that kind's layout. Only 00000 is usable again, and each unusable
    // row shows zero for both offsets.
    for (int row = 0; row < w.dbgFPZL->rowCount(); ++row) {
        w.dbgFPZLCellClick(row, 0);
        const bool usable = w.currentCode() == QStringLiteral("00000");
        EXPECT_EQ(w.btnPrintSave->isEnabled(), usable) << w.currentCode().toStdString();
        EXPECT_EQ(w.btnPrintTest->isEnabled(), usable);
        EXPECT_EQ(w.btnPrintAdvanced->isEnabled(), usable);
        if (!usable) {
            EXPECT_EQ(w.SpinEditLeft->value(), 0);
            EXPECT_EQ(w.SpinEditTop->value(), 0);
        }
    }
}

TEST_F(PrintWindows, SetupSavesOffsetsAndTestPrintUsesTheTypedOnes)
{
    const QString pdf = root.path(QStringLiteral("out/test.pdf"));
    // print/pdf names the file the test print writes to.
    LocalConfig::setValue(QStringLiteral("print/pdf"), pdf);
    {
        TfrmPrintSetup w;
        w.FormCreate();
        w.SpinEditLeft->setValue(7);
        w.SpinEditTop->setValue(2);
        // Saving writes the spin box values 7 and 2 into the 00000 layout and confirms with a
        // single Ok button.
        w.btnPrintSaveClick();
        ASSERT_FALSE(dialogs->shown.isEmpty());
        EXPECT_EQ(dialogs->lastText(), QStringLiteral("保存成功!"));
        EXPECT_EQ(dialogs->shown.last().buttons, QList<DialogButton>{DialogButton::Ok});
        const PrintLayout saved = readPrintLayout(LayoutPaths::print(QStringLiteral("00000")));
        EXPECT_EQ(saved.LEFT, 7);
        EXPECT_EQ(saved.TOP, 2);

        // try other offsets without saving
        w.SpinEditLeft->setValue(-1);
        w.SpinEditTop->setValue(-2);
        // The test print uses the typed -1 and -2, while the file keeps the saved LEFT of 7.
        w.btnPrintTestClick();
        ASSERT_TRUE(QFile::exists(pdf));
        EXPECT_EQ(readPrintLayout(LayoutPaths::print(QStringLiteral("00000"))).LEFT, 7);
        if (havePdfTools()) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setResolution(kPrinterDpi);
            // Rebuilds the metrics the window prints with. A is the printer's average character
            // width divided by Sx, rounded half to even and at least 1, so expected positions use
            // the same character unit as the print.
            PrintMetrics m = printMetricsFor(&w, printer);
            m.A = std::max(1, roundHalfEven(QFontMetrics(QFont(), &printer).averageCharWidth() / m.Sx));
            const auto words = pdfWords(pdf);
            // Expected positions come from the saved layout but with the typed offsets -1 and -2.
            for (const PlacedText& t : placeTemplateTestTexts(saved, m, -1, -2))
                EXPECT_TRUE(printedAt(words, t)) << near(words, t);
        }
    }
    // A new window, opened after the first is destroyed, reads the offsets back from the file.
    TfrmPrintSetup again;
    again.FormCreate();
    EXPECT_EQ(again.SpinEditLeft->value(), 7) << "reopening shows the saved offsets";
}

// The print setup's test page and the template editor's are one page: the same layout with the
// same offsets prints every name at the same place from both windows.
TEST_F(PrintWindows, SetupAndEditorTestPagesAgree)
{
    if (!havePdfTools())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const PrintLayout layout = readPrintLayout(LayoutPaths::print(QStringLiteral("00000")));
    const QString setupPdf = root.path(QStringLiteral("out/setup.pdf"));
    const QString editorPdf = root.path(QStringLiteral("out/editor.pdf"));
    LocalConfig::setValue(QStringLiteral("print/pdf"), setupPdf);
    {
        TfrmPrintSetup w;
        w.FormCreate();
        ASSERT_EQ(w.currentCode(), QStringLiteral("00000"));
        ASSERT_EQ(w.SpinEditLeft->value(), layout.LEFT);
        // click() goes through the button's signal rather than calling the slot directly.
        w.btnPrintTest->click();
    }
    LocalConfig::setValue(QStringLiteral("print/pdf"), editorPdf);
    {
        TfrmPrinttemplate w(QStringLiteral("00000"));
        ASSERT_TRUE(w.FormCreate());
        w.btnPrintTest->click();
        w.btnQuitClick();
    }
    const auto setup = pdfWords(setupPdf);
    const auto editor = pdfWords(editorPdf);
    ASSERT_FALSE(editor.isEmpty());
    // Words are compared in extraction order, so both pages must produce the same words in the
    // same sequence, with 0.5 pt allowed on each coordinate.
    ASSERT_EQ(setup.size(), editor.size());
    for (int i = 0; i < editor.size(); ++i) {
        EXPECT_EQ(setup[i].first, editor[i].first);
        EXPECT_NEAR(setup[i].second.x(), editor[i].second.x(), 0.5) << editor[i].first.toStdString();
        EXPECT_NEAR(setup[i].second.y(), editor[i].second.y(), 0.5) << editor[i].first.toStdString();
    }
}

// Closing the template editor keeps the offsets typed in the print setup; the layout items the
// editor saved are what the next test page prints.
TEST_F(PrintWindows, EditorKeepsTheTypedOffsetsAndItsSavedItemsArePrinted)
{
    const QString pdf = root.path(QStringLiteral("out/after-editor.pdf"));
    LocalConfig::setValue(QStringLiteral("print/pdf"), pdf);
    const PrintLayout before = readPrintLayout(LayoutPaths::print(QStringLiteral("00000")));
    TfrmPrintSetup w;
    w.FormCreate();
    w.SpinEditLeft->setValue(before.LEFT + 3);
    w.SpinEditTop->setValue(before.TOP - 2);
    // step re-arms itself every 10 ms until the editor opened by btnPrintAdvanced becomes the
    // active modal widget. It captures itself by reference, and this scope outlives the editor's
    // modal session.
    std::function<void()> step = [&step] {
        auto* editor = qobject_cast<TfrmPrinttemplate*>(QApplication::activeModalWidget());
        if (!editor) {
            QTimer::singleShot(10, step);
            return;
        }
        // move 小写 to x 300 and save it
        for (TemplateItemBox* b : editor->boxes())
            if (b->itemName == QStringLiteral("小写"))
                editor->selectBox(b);
        editor->showSelected();
        editor->edtConX->setText(QStringLiteral("300"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return in the X field applies the typed value to the selected box before the save.
        QCoreApplication::sendEvent(editor->edtConX, &enter);
        editor->btnSave->click();
        editor->btnQuit->click();
    };
    QTimer::singleShot(10, step);
    w.btnPrintAdvanced->click();
    // The editor has been saved and closed by now, yet the setup window keeps its unsaved typed
    // offsets.
    EXPECT_EQ(w.SpinEditLeft->value(), before.LEFT + 3) << "typed, not saved: kept";
    EXPECT_EQ(w.SpinEditTop->value(), before.TOP - 2);
    const PrintLayout saved = readPrintLayout(LayoutPaths::print(QStringLiteral("00000")));
    EXPECT_EQ(itemNamed(saved, QStringLiteral("小写"))->x0, 300);
    EXPECT_EQ(saved.LEFT, before.LEFT) << "the offsets in the file are only changed by 保存设置";
    if (!havePdfTools())
        return;
    w.btnPrintTest->click();
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrinterDpi);
    PrintMetrics m = printMetricsFor(&w, printer);
    m.A = std::max(1, roundHalfEven(QFontMetrics(QFont(), &printer).averageCharWidth() / m.Sx));
    const auto words = pdfWords(pdf);
    // Only 小写 is checked: its position should be the editor's saved 300, shifted by the typed
    // rather than the saved offsets.
    for (const PlacedText& t : placeTemplateTestTexts(saved, m, before.LEFT + 3, before.TOP - 2))
        if (t.Name == QStringLiteral("小写"))
            EXPECT_TRUE(printedAt(words, t)) << near(words, t);
}

// Failures inside the windows' slots are reported where they happen (general error report) and
// the window goes on; none crosses Qt's signal emission.
TEST_F(PrintWindows, LayoutErrorsInSlotsAreReportedAtTheSlot)
{
    TfrmPrintSetup w;
    w.FormCreate();
    QFile broken(LayoutPaths::print(QStringLiteral("00000")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A bare opening tag makes the layout unparseable. The save slot reads the file again and
    // reports the parse error through an error dialog while the window stays open.
    broken.write("<Template");
    broken.close();
    w.btnPrintSave->click();
    ASSERT_FALSE(dialogs->shown.isEmpty());
    EXPECT_EQ(dialogs->shown.last().icon, DialogIcon::Error);
    EXPECT_TRUE(dialogs->lastText().contains(QStringLiteral("模板文件格式错误"))) << dialogs->lastText().toStdString();

    ASSERT_TRUE(QFile::remove(LayoutPaths::print(QStringLiteral("00000"))));
    ASSERT_TRUE(QFile::copy(LayoutPaths::defaults(QStringLiteral("00000")), LayoutPaths::print(QStringLiteral("00000"))));
    TfrmPrinttemplate editor(QStringLiteral("00000"));
    ASSERT_TRUE(editor.FormCreate());
    QFile def(LayoutPaths::defaults(QStringLiteral("00000")));
    ASSERT_TRUE(def.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Replaces the defaults file with a template that has a name and nothing else, so btnDefault
    // fails when reading it.
    def.write("<Template Name=\"00000\"/>");
    def.close();
    // Cleared so that only the dialog raised by btnDefault is counted.
    dialogs->clear();
    editor.btnDefault->click();
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown.last().icon, DialogIcon::Error);
    editor.btnQuitClick();
}

namespace {
class PrintSetupEngines : public EngineStateTest {};
} // namespace

// Template names that share a long beginning are shown whole, so they can be told apart.
TEST_P(PrintSetupEngines, TemplateNamesShowWhole)
{
    // Gives 00002 a long name so the check below shows the name column widening to fit the text.
    Db::exec(QStringLiteral("update sys_template set templatename=:n where template='00002.xml'"),
             {{QStringLiteral("n"), QStringLiteral("北京市国家税务局通用机打发票(供暖及热力服务专用，含附加说明)")}});
    TfrmPrintSetup w;
    w.FormCreate();
    // Shown, with events processed, so the grid is laid out before its cells are measured.
    w.show();
    QCoreApplication::processEvents();
    QTableWidget* grid = w.dbgFPZL;
    ASSERT_EQ(grid->rowCount(), 3);
    QSet<QString> names;
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QString name = grid->item(row, 1)->text();
        names << name;
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        // Each cell must be at least as wide as its text and end inside the viewport, and its
        // tooltip repeats the full name.
        EXPECT_GE(cell.width(), grid->fontMetrics().horizontalAdvance(name)) << name.toStdString();
        EXPECT_LE(cell.right(), grid->viewport()->width()) << name.toStdString();
        EXPECT_EQ(grid->item(row, 1)->toolTip(), name);
    }
    // Three distinct names, so no two rows read the same.
    EXPECT_EQ(names.size(), 3);
}

// A database error while the print setup prepares is reported by its opener; no window opens
// and nothing escapes into the main window's action.
TEST_P(PrintSetupEngines, DatabaseErrorWhileOpeningIsReported)
{
    // The registry is cleared and refilled so that only the print windows are registered, and it
    // is cleared again at the end so later tests start empty.
    clearWindowRegistry();
    Print::registerWindows();
    // Without sys_template the setup's preparation query fails, which is the error this test
    // expects to be reported.
    Db::exec(QStringLiteral("drop table sys_template"));
    EXPECT_TRUE(openRegisteredWindow(QStringLiteral("atDysz"), nullptr)); // returns: no window was shown
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown.last().icon, DialogIcon::Error);
    clearWindowRegistry();
}

// One instance per entry of engines(), each named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, PrintSetupEngines, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return std::string(engineName(info.param)); });

TEST_F(PrintWindows, MainWindowActionOpensPrintSetupWhichOpensTheEditor)
{
    // Same registry reset as above, around a run of the real opener.
    clearWindowRegistry();
    Print::registerWindows();
    EXPECT_TRUE(isWindowRegistered(QStringLiteral("atDysz")));
    QStringList seen;
    // runs inside each modal loop: the setup first, then the editor it opens
    std::function<void()> step = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            QTimer::singleShot(10, step);
            return;
        }
        seen << modal->objectName();
        if (auto* setup = qobject_cast<TfrmPrintSetup*>(modal)) {
            // On the setup's first appearance, the timer is armed before click() because the
            // editor's modal session begins inside it. On its second appearance, after the editor
            // has quit, the setup quits.
            if (seen.size() == 1) {
                QTimer::singleShot(10, step);
                setup->btnPrintAdvanced->click();
            } else {
                setup->btnQuit->click();
            }
        } else if (auto* editor = qobject_cast<TfrmPrinttemplate*>(modal)) {
            EXPECT_EQ(editor->code(), QStringLiteral("00000"));
            // While the editor is open, a working copy of the layout exists beside the layout
            // file.
            EXPECT_TRUE(QFile::exists(LayoutPaths::workingCopy(QStringLiteral("00000"))));
            QTimer::singleShot(10, step);
            editor->btnQuit->click();
        }
    };
    QTimer::singleShot(10, step);
    EXPECT_TRUE(openRegisteredWindow(QStringLiteral("atDysz"), nullptr));
    // Order of modal windows seen: setup, then editor, then setup again after the editor closes.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("TfrmPrintSetup"), QStringLiteral("TfrmPrinttemplate"),
                                 QStringLiteral("TfrmPrintSetup")}));
    EXPECT_FALSE(QFile::exists(LayoutPaths::workingCopy(QStringLiteral("00000")))) << "quitting deletes the working copy";
    clearWindowRegistry();
}

TEST_F(PrintWindows, PreviewShowsTheEnteredValuesAtTheirControls)
{
    QWidget invoice;
    // Builds the entry controls of the 00000 entry layout under invoice, so named line edits,
    // combo boxes and labels exist to fill in.
    const TemplateControls c = buildTemplateControls(readEntryLayout(LayoutPaths::entry(QStringLiteral("00000.xml"))),
                                                     &invoice, nullptr, {});
    auto set = [&](const char* name, const char* text) {
        auto* e = invoice.findChild<QLineEdit*>(QString::fromUtf8(name));
        ASSERT_NE(e, nullptr) << name;
        e->setText(QString::fromUtf8(text));
    };
    set("数量1", "3");
    set("单价1", "2.50");
    set("金额1", "7.50");
    set("数量2", "0.00");
    set("单价2", "0");
    set("小写", "7.50");
    set("收款人", "  张三 ");
    invoice.findChild<QComboBox*>(QStringLiteral("付款单位"))->setEditText(QStringLiteral("甲公司"));
    invoice.findChild<QLabel*>(QStringLiteral("发票号码"))->setText(QStringLiteral("00001234"));

    TfrmPrintPreview p(QStringLiteral("00000"), c.controls);
    EXPECT_EQ(p.windowTitle(), QStringLiteral("打印预览"));
    EXPECT_FALSE(p.imgInvoice->pixmap().isNull());
    QMap<QString, QLabel*> byText;
    for (QLabel* l : p.labels)
        byText.insert(l->text(), l);
    // Expects trimmed text (张三), the combo's edit text and the label text, plus 零圆整 and ￥. Values
    // of 0.00 and 0 must not appear, and neither may the labels listed as hidden.
    for (const char* shown : {"3", "2.50", "7.50", "张三", "甲公司", "00001234", "零圆整", "￥"})
        EXPECT_TRUE(byText.contains(QString::fromUtf8(shown))) << shown;
    for (const char* hidden : {".00", "0.00", "0", "原发票号码:", "原发票号"})
        EXPECT_FALSE(byText.contains(QString::fromUtf8(hidden))) << hidden;
    // A preview label takes its source control's geometry. QMap::insert keeps the last 7.50, which
    // is 小写's label, left-aligned unlike the right-aligned 2.50.
    EXPECT_EQ(byText.value(QStringLiteral("2.50"))->geometry(), invoice.findChild<QWidget*>(QStringLiteral("单价1"))->geometry());
    EXPECT_TRUE(byText.value(QStringLiteral("2.50"))->alignment() & Qt::AlignRight);
    EXPECT_FALSE(byText.value(QStringLiteral("7.50"))->alignment() & Qt::AlignRight) << "小写 (the later 7.50) stays left";

    // memos: a label per line, 12 pixels apart; no fixed limit on the number of labels
    QWidget many;
    QList<TemplateControl*> controls;
    auto* memo = new TMyMemo(&many);
    memo->props.Name = QStringLiteral("备注");
    memo->setGeometry(10, 20, 200, 40);
    memo->setPlainText(QStringLiteral("一\n二\n三"));
    controls << memo;
    // 120 edits plus one three-line memo give 123 labels. The memo's lines come after the edits'
    // labels and step 12 px down from the memo's y of 20, giving 20, 32 and 44.
    for (int i = 0; i < 120; ++i) {
        auto* e = new TMyEdit(&many);
        e->props.Name = QStringLiteral("项%1").arg(i);
        e->setText(QString::number(i));
        controls << e;
    }
    TfrmPrintPreview big(QStringLiteral("00000"), controls);
    ASSERT_EQ(big.labels.size(), 123);
    EXPECT_EQ(big.labels[120]->text(), QStringLiteral("一"));
    EXPECT_EQ(big.labels[121]->geometry(), QRect(10, 32, 200, 40));
    EXPECT_EQ(big.labels[122]->geometry(), QRect(10, 44, 200, 40));
}

class Editor : public PrintWindows {
protected:
    void SetUp() override
    {
        // Sets explicit font sizes, weights and italics on four Edit items, then keeps the parsed
        // layout and its exact bytes, so tests can tell edits to the working copy from changes to
        // the saved layout.
        PrintWindows::SetUp();
        layoutPath = LayoutPaths::print(QStringLiteral("00000"));
        LayoutDocument doc(layoutPath);
        auto set = [&](const char* name, const char* attr, const QString& value) {
            doc.findItem(QString::fromUtf8(name), QStringLiteral("Edit")).setAttribute(QString::fromLatin1(attr), value);
        };
        set("税控码", "FontSize", QStringLiteral("14"));
        set("收款人", "FontSize", QStringLiteral("16"));
        set("开票人", "FontWeight", QStringLiteral("700"));
        set("开票人", "Italic", QStringLiteral("TRUE"));
        set("机打号码", "FontWeight", QStringLiteral("700"));
        doc.save();
        original = readPrintLayout(layoutPath);
        originalBytes = bytesOf(layoutPath);
    }
    TemplateItemBox* box(TfrmPrinttemplate& w, const char* name)
    {
        for (TemplateItemBox* b : w.boxes())
            if (b->itemName == QString::fromUtf8(name))
                return b;
        ADD_FAILURE() << "no box " << name;
        return nullptr;
    }
    // Press at (5,5) in box coordinates, an optional move with the left button held, and a release
    // at the end point. With no move this is a plain click that selects the box.
    void click(TemplateItemBox* b, QPoint move = {})
    {
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &press);
        if (!move.isNull()) {
            const QPointF to = at + move;
            QMouseEvent mv(QEvent::MouseMove, to, b->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(b, &mv);
        }
        const QPointF end = at + move;
        QMouseEvent release(QEvent::MouseButtonRelease, end, b->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &release);
    }
    // Parses the editor's working copy, where unsaved edits are written.
    PrintLayout working() const { return readPrintLayout(LayoutPaths::workingCopy(QStringLiteral("00000"))); }
    QString layoutPath;
    PrintLayout original;
    QByteArray originalBytes;
};

TEST_F(Editor, SelectingShowsSizeAndStyle)
{
    TfrmPrinttemplate w(QStringLiteral("00000"));
    ASSERT_TRUE(w.FormCreate());
    EXPECT_EQ(w.boxes().size(), original.items.size());
    struct Case {
        const char* name;
        const char* size;  // "" for no selection
        bool bold;
        bool italic;
    };
    // Expected panel values: 税控码 shows 14, 收款人 (given 16) shows an empty size, 开票人 (given bold and
    // italic) shows neither, and 机打号码 shows bold.
    for (const Case& c : {Case{"税控码", "14", false, false}, Case{"收款人", "", false, false},
                          Case{"开票人", "9", false, false}, Case{"机打号码", "9", true, false}}) {
        TemplateItemBox* b = box(w, c.name);
        ASSERT_NE(b, nullptr);
        click(b);
        EXPECT_EQ(w.cbConFontSize->currentText(), QString::fromUtf8(c.size)) << c.name;
        EXPECT_EQ(w.cbConFSBold->isChecked(), c.bold) << c.name;
        EXPECT_EQ(w.cbConFSItalic->isChecked(), c.italic) << c.name;
        EXPECT_EQ(w.edtConName->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(w.edtConType->text(), QStringLiteral("普通文本"));
        EXPECT_EQ(w.edtConX->text().toInt(), b->x());
        // The selected box is painted with this base color.
        EXPECT_EQ(b->palette().color(QPalette::Base), QColor(0xA6, 0xCA, 0xF0));
    }
    // selecting unmoved items and saving changes no item
    w.btnSaveClick();
    const PrintLayout after = readPrintLayout(layoutPath);
    ASSERT_EQ(after.items.size(), original.items.size());
    for (int i = 0; i < after.items.size(); ++i) {
        const PrintItem &a = after.items[i], &o = original.items[i];
        EXPECT_EQ(QList<int>({a.x0, a.y0, a.x1, a.y1, a.FontSize, a.FontWeight}),
                  QList<int>({o.x0, o.y0, o.x1, o.y1, o.FontSize, o.FontWeight}))
            << a.Name.toStdString();
        EXPECT_EQ(a.Italic, o.Italic);
    }
}

TEST_F(Editor, DragKeysAndTypedPositionsGoToTheWorkingCopyUntilSaved)
{
    TfrmPrinttemplate w(QStringLiteral("00000"));
    ASSERT_TRUE(w.FormCreate());
    const PrintItem o = *itemNamed(original, QStringLiteral("小写"));
    TemplateItemBox* b = box(w, "小写");
    // A drag by (20,7) moves all four corners of the item in the working copy, while the layout
    // file's bytes stay unchanged.
    click(b, QPoint(20, 7));
    PrintItem moved = *itemNamed(working(), QStringLiteral("小写"));
    EXPECT_EQ(QList<int>({moved.x0, moved.y0, moved.x1, moved.y1}), QList<int>({o.x0 + 20, o.y0 + 7, o.x1 + 20, o.y1 + 7}));
    EXPECT_EQ(bytesOf(layoutPath), originalBytes) << "the layout changes only on save";

    // Shift+Left moves 10 left and Down moves 1 down from the dragged position: x gives +20-10 =
    // +10 and y gives +7+1 = +8.
    QKeyEvent shiftLeft(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QCoreApplication::sendEvent(b, &shiftLeft);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &down);
    moved = *itemNamed(working(), QStringLiteral("小写"));
    EXPECT_EQ(moved.x0, o.x0 + 10);
    EXPECT_EQ(moved.y0, o.y0 + 8);

    // a typed X is stored as typed; Enter moves the box there
    w.edtConX->setText(QStringLiteral("300"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w.edtConX, &enter);
    EXPECT_EQ(b->x(), 300);
    moved = *itemNamed(working(), QStringLiteral("小写"));
    EXPECT_EQ(moved.x0, 300);
    // Moving by X keeps the width, so x1 follows x0.
    EXPECT_EQ(moved.x1, 300 + (o.x1 - o.x0));
    // a width typed with Enter
    w.edtConWidth->setText(QStringLiteral("50"));
    QCoreApplication::sendEvent(w.edtConWidth, &enter);
    // A width of 50 typed with Enter gives x1 = 300 + 50 = 350.
    EXPECT_EQ(itemNamed(working(), QStringLiteral("小写"))->x1, 350);
    // a text that is no number reaches the general error report
    w.edtConY->setText(QStringLiteral("abc"));
    QCoreApplication::sendEvent(w.edtConY, &enter);
    ASSERT_FALSE(dialogs->shown.isEmpty());
    EXPECT_EQ(dialogs->shown.last().icon, DialogIcon::Error);

    // beyond the top edge: a warning, the position still stored
    dialogs->clear();
    // Drags up by the box's y plus 5, so its top lands at -5, which is above the invoice and
    // triggers the warning.
    click(b, QPoint(0, -b->y() - 5));
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("已超出发票范围！"));
    EXPECT_EQ(itemNamed(working(), QStringLiteral("小写"))->y0, -5);

    // Saving copies the working copy into the layout file, including the typed X of 300.
    w.btnSaveClick();
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("保存成功!"));
    EXPECT_EQ(itemNamed(readPrintLayout(layoutPath), QStringLiteral("小写"))->x0, 300);
}

TEST_F(Editor, FontSizeStyleAndFontDialog)
{
    TfrmPrinttemplate w(QStringLiteral("00000"));
    ASSERT_TRUE(w.FormCreate());
    click(box(w, "税控码"));
    // A size chosen in the combo and both style boxes clicked are written at once to the working
    // copy as 18, 700 and TRUE.
    w.cbConFontSize->setCurrentIndex(w.cbConFontSize->findText(QStringLiteral("18")));
    w.cbConFSBold->click();
    w.cbConFSItalic->click();
    PrintItem it = *itemNamed(working(), QStringLiteral("税控码"));
    EXPECT_EQ(it.FontSize, 18);
    EXPECT_EQ(it.FontWeight, 700);
    EXPECT_EQ(it.Italic, QStringLiteral("TRUE"));

    // the font dialog stores only the font name
    click(box(w, "收款人"));
    // The scripted answer gives a family, a size and a weight, of which only the family reaches
    // the item.
    dialogs->fontAnswers = {QStringLiteral("Noto Sans CJK SC,11,bold")};
    w.btnConFontClick();
    it = *itemNamed(working(), QStringLiteral("收款人"));
    EXPECT_EQ(it.FontFace, QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(it.FontSize, 16);
    EXPECT_EQ(it.FontWeight, 400);
    // The panel and the box show the dialog's bold and size 11, even though the item keeps 16 and
    // 400.
    EXPECT_TRUE(w.cbConFSBold->isChecked());
    EXPECT_EQ(w.cbConFontSize->currentText(), QStringLiteral("11"));
    EXPECT_EQ(box(w, "收款人")->font().pointSize(), 11);
    // cancelled: nothing changes
    w.btnConFontClick();
    EXPECT_EQ(itemNamed(working(), QStringLiteral("收款人"))->FontFace, QStringLiteral("Noto Sans CJK SC"));
}

TEST_F(Editor, DefaultThenQuitLeavesTheLayoutAndDefaultNeedsItsFile)
{
    {
        TfrmPrinttemplate w(QStringLiteral("00000"));
        ASSERT_TRUE(w.FormCreate());
        click(box(w, "小写"), QPoint(30, 0));
        w.btnDefaultClick();
        const PrintLayout def = readPrintLayout(LayoutPaths::defaults(QStringLiteral("00000")));
        // Default replaces the working copy byte for byte with the defaults file, and the boxes
        // reload its positions and styles.
        EXPECT_EQ(bytesOf(LayoutPaths::workingCopy(QStringLiteral("00000"))), bytesOf(LayoutPaths::defaults(QStringLiteral("00000"))));
        EXPECT_EQ(box(w, "小写")->x(), itemNamed(def, QStringLiteral("小写"))->x0);
        EXPECT_FALSE(box(w, "开票人")->font().bold()) << "the default's style replaces the edited one";
        // Quitting without saving leaves the layout file's bytes as they were and deletes the
        // working copy.
        w.btnQuitClick();
        EXPECT_EQ(bytesOf(layoutPath), originalBytes);
        EXPECT_FALSE(QFile::exists(LayoutPaths::workingCopy(QStringLiteral("00000"))));
    }
    // With the defaults file gone, Default shows a message instead of loading anything.
    ASSERT_TRUE(QFile::remove(LayoutPaths::defaults(QStringLiteral("00000"))));
    TfrmPrinttemplate w(QStringLiteral("00000"));
    ASSERT_TRUE(w.FormCreate());
    w.btnDefaultClick();
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("发票票样文件不存在!"));
}

TEST_F(Editor, TestPrintShowsTheNamesAtTheirBoxes)
{
    const QString pdf = root.path(QStringLiteral("out/editor.pdf"));
    LocalConfig::setValue(QStringLiteral("print/pdf"), pdf);
    TfrmPrinttemplate w(QStringLiteral("00000"));
    ASSERT_TRUE(w.FormCreate());
    w.btnPrintTestClick();
    ASSERT_TRUE(QFile::exists(pdf));
    if (!havePdfTools())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrinterDpi);
    PrintMetrics m = printMetricsFor(&w, printer);
    m.A = std::max(1, roundHalfEven(QFontMetrics(QFont(), &printer).averageCharWidth() / m.Sx));
    // Expected texts use the original layout and its own offsets, since nothing was edited before
    // the print.
    const QList<PlacedText> texts = placeTemplateTestTexts(original, m, original.LEFT, original.TOP);
    const auto words = pdfWords(pdf);
    int found = 0;
    for (const PlacedText& t : texts) {
        // 发票代码 is never among the placed test texts.
        EXPECT_NE(t.Name, QStringLiteral("发票代码"));
        if (printedAt(words, t))
            ++found;
        else
            ADD_FAILURE() << near(words, t);
    }
    EXPECT_EQ(found, texts.size());
}
