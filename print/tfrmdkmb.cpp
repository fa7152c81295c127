/*
 * Lets the user pick the entry template, a layout file under Template/kpfile that has a name in
 * sys_template, at start-up or later from the main window. The constructor fills the list,
 * FormCreate may confirm a remembered choice on its own, and bbtnOkClick stores the choice in
 * DataModule1, optionally remembers it, and on first use creates the main window through the
 * factory set by setMainWindowFactory. DataModule1->MainShown tells start-up from a later change:
 * closing the dialog while it is false ends the program.
 */
#include "print/tfrmdkmb.h"

#include "core/dataroot.h"
#include "core/lifecycle.h"
#include "core/logging.h"
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/db/settingkeys.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Empty until setMainWindowFactory runs; while empty, a start-up confirmation creates no main
// window, leaves MainShown false and so ends the program on close.
std::function<void()> g_mainFactory;
}

void TfrmDkmb::setMainWindowFactory(std::function<void()> factory) { g_mainFactory = std::move(factory); }

TfrmDkmb::TfrmDkmb(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDkmb"));
    setWindowTitle(kAppTitle + QStringLiteral("---打开模板"));
    lvtemplate = new QTreeWidget(this);
    lvtemplate->setObjectName(QStringLiteral("lvtemplate"));
    lvtemplate->setRootIsDecorated(false);
    lvtemplate->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("模板文件名"), QStringLiteral("中文名称")});
    lvtemplate->header()->resizeSection(0, 50);
    lvtemplate->header()->resizeSection(1, 120);
    cbOption = new QCheckBox(QStringLiteral("是否下次以该模板进入"), this);
    cbOption->setObjectName(QStringLiteral("cbOption"));
    cbOption->setChecked(true);
    bbtnOk = FormParts::button(QStringLiteral("确定(&O)"), QStringLiteral("bbtnOk"), this);
    bbtnCancel = FormParts::button(QStringLiteral("取消(&C)"), QStringLiteral("bbtnCancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbOption);
    buttons->addStretch();
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvtemplate);
    layout->addLayout(buttons);
    resize(520, 300);
    connect(bbtnOk, &QPushButton::clicked, this, &TfrmDkmb::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvtemplate, &QTreeWidget::itemDoubleClicked, this, &TfrmDkmb::bbtnOkClick);
    LoadTemplateList();
}

void TfrmDkmb::LoadTemplateList()
{
    lvtemplate->clear();
    const QDir dir(DataRoot::path(QStringLiteral("Template/kpfile")));
    // Only files on disk whose name, with its .xml extension, has a non-empty templatename in
    // sys_template are listed, in directory order; the running number counts listed rows only, so
    // it has no gaps.
    const QStringList files = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Unsorted);
    int number = 0;
    for (const QString& file : files) {
        const QString name = Db::scalar(QStringLiteral("select templatename from sys_template where template=:template"),
                                        {{QStringLiteral("template"), file}})
                                 .toString();
        if (name.isEmpty())
            continue;
        auto* item = new QTreeWidgetItem(lvtemplate, {QString::number(++number), file, name});
        // The tree owns the item through its parent.
        Q_UNUSED(item);
    }
    // With nothing listed only Cancel works, which at start-up ends the program.
    bbtnOk->setEnabled(lvtemplate->topLevelItemCount() > 0);
}

bool TfrmDkmb::FormCreate()
{
    const QString remembered = Settings::value(SettingKey::DefaultTemplate);
    if (remembered.isEmpty())
        return false;
    for (int i = 0; i < lvtemplate->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvtemplate->topLevelItem(i);
        // A containment test, not equality: the stored value only has to include the file name, so
        // "00001.xml" in the list matches a stored "00001.xml".
        if (!remembered.contains(item->text(1)))
            continue;
        lvtemplate->setCurrentItem(item);
        item->setSelected(true);
        // Once the main window exists the loop goes on, so a later matching item becomes current,
        // and false is returned for the caller to show the dialog.
        if (!DataModule1->MainShown) {
            confirmedOnCreate_ = true;
            // With a factory set, MainShown is true before accept() reaches done(), so the program
            // goes on.
            bbtnOkClick();
            return true;
        }
    }
    return false;
}

void TfrmDkmb::bbtnOkClick()
{
    QTreeWidgetItem* item = lvtemplate->currentItem();
    // A double-click also lands here; the item must be both current and selected.
    if (!item || !item->isSelected()) {
        Dialogs::info(this, QStringLiteral("请选中要打开的模板文件名!"));
        return;
    }
    DataModule1->TemplateFile = item->text(1);
    DataModule1->TemplateName = item->text(2);
    // A database error when remembering the choice is logged and shown, but the choice still
    // applies and the dialog still closes.
    if (cbOption->isChecked()) {
        try {
            Db::transaction([&] {
                Settings::write(SettingKey::DefaultTemplate, DataModule1->TemplateFile);
            });
        } catch (const DbError& e) {
            Log::error(e.text());
            Dialogs::error(this, QStringLiteral("数据库操作错误!"));
        }
    }
    if (DataModule1->MainShown) {
        Dialogs::info(this, QStringLiteral("更换发票模板成功!"));
    } else if (g_mainFactory) {
        g_mainFactory();
        // Set before accept() below, so done() sees the main window as existing.
        DataModule1->MainShown = true;
    }
    accept();
}

void TfrmDkmb::done(int r)
{
    // Every close, whether OK, Cancel or Escape, passes here; before the main window exists any
    // close ends the program with code 0.
    QDialog::done(r);
    if (!DataModule1->MainShown)
        Lifecycle::endProgram(0);
}

bool chooseTemplateAtStartup(QWidget* parent)
{
    TfrmDkmb window(parent);
    // The dialog is shown only when FormCreate did not confirm by itself.
    if (!window.FormCreate())
        window.exec();
    return DataModule1->MainShown;
}
