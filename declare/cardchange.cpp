#include "declare/cardchange.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "declare/tfrmchangecard.h"

namespace CardChange {

namespace {
// "此卡是刚用过,请换卡继续申报!" is the device's own text for a card just used; it asks for
// the same thing as "此卡刚用过,请换明细卡继续申报!", so it leads to a card change too.
QStringList checkDataTexts()
{
    return {QStringLiteral("此卡刚用过,请换明细卡继续申报!"), QStringLiteral("此卡是刚用过,请换卡继续申报!"),
            QStringLiteral("卡已满，换卡重新操作!"),          QStringLiteral("非明细卡，请换明细卡操作!"),
            QStringLiteral("未检测到U盘或U盘故障,请换盘继续!"), QStringLiteral("读U盘错,请换盘继续!"),
            QStringLiteral("写U盘错,请换盘继续!")};
}
} // namespace

const QStringList& texts(int operation)
{
    static const QStringList declaration = [] {
        QStringList t = checkDataTexts();
        t.insert(3, QStringLiteral("卡已满，换卡操作!"));
        return t;
    }();
    static const QStringList checkData = checkDataTexts();
    static const QStringList none;
    switch (operation) {
    case Declaration: return declaration;
    case CheckData:
    case CheckDataByPeriod: return checkData;
    default: return none;
    }
}

bool leadsToChange(int operation, const QString& errorText) { return texts(operation).contains(errorText); }

QString caption(int operation)
{
    switch (operation) {
    case Declaration: return QStringLiteral("继续申报");
    case CheckData: return QStringLiteral("继续核查数据写卡");
    case CheckDataByPeriod: return QStringLiteral("按时间段写核查数据");
    default: return QString();
    }
}

bool finishWrite(QWidget* parent, int operation, int resultCode, const QString& errorText, const QString& successText)
{
    if (resultCode == 0) {
        Dialogs::info(parent, successText);
        return true;
    }
    if (leadsToChange(operation, errorText)) {
        DataModule1->CardChangeMessage = errorText;
        DataModule1->CardChangeOperation = operation;
        TfrmChangeCard frm(parent);
        return frm.exec() == QDialog::Accepted;
    }
    // A failure without a text from the device still ends in a box.
    Dialogs::error(parent, errorText.isEmpty() ? QStringLiteral("未知错误类型!") : errorText);
    return false;
}

} // namespace CardChange
