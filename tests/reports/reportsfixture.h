/*
 * Extends the main-window fixture with a fixed test taxpayer and two helpers: one writes invoice
 * rows straight into fp_zb and the other counts the rows of a table, so report tests can seed data
 * without going through the invoicing windows. SetUp runs the base SetUp before it sets the
 * taxpayer on dm_. Invoice gives defaults for every column a test does not care about, so callers
 * list only the number, date, fpbz and amount.
 */
#pragma once
// The main-window fixture with the test taxpayer, and rows put straight into the tables the
// query windows read.
#include "core/db/database.h"
#include "tests/support/device.h"
#include "tests/support/mainfixture.h"

#include <QDate>
#include <QVariant>

class ReportsFixture : public MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        dm_->TaxpayerId = TestSupport::kTestTaxpayerId;
        dm_->TaxpayerName = QStringLiteral("北京测试商贸有限公司");
    }

    // The base fixture's scripted dialog service. Tests read its shown list to check which message
    // boxes appeared, and clear it between cases.
    ScriptedDialogService& boxes() { return dialogs_->service(); }

    struct Invoice {
        qint64 fphm;
        QDate kprq;
        QString fpbz;
        QString kpje;
        QVariant fhbh = 0;
        QString fkhm = QStringLiteral("对方公司");
        QVariant nsrmc = QVariant();
        QString fpdm = QStringLiteral("01100000000000012345");
        QString nsrdjh = TestSupport::kTestTaxpayerId;
        QString fpmc = QStringLiteral("北京市国家税务局通用机打发票");
    };
    static void add(const Invoice& i)
    {
        // Every row gets the same skm and jqbh. jqsj is the invoice date at 09:00, so a kprq of
        // 2026-03-10 gives 2026-03-10 09:00:00.
        Db::exec(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,skm,fkhm,kpje,fpbz,jqbh,nsrmc,fhbh,jqsj,fpmc) "
                                "values(:nsrdjh,:fpdm,:fphm,:kprq,:skm,:fkhm,:kpje,:fpbz,:jqbh,:nsrmc,:fhbh,:jqsj,:fpmc)"),
                 {{QStringLiteral("nsrdjh"), i.nsrdjh}, {QStringLiteral("fpdm"), i.fpdm},
                  {QStringLiteral("fphm"), i.fphm}, {QStringLiteral("kprq"), i.kprq},
                  {QStringLiteral("skm"), QStringLiteral("12345678901234567890")},
                  {QStringLiteral("fkhm"), i.fkhm}, {QStringLiteral("kpje"), i.kpje},
                  {QStringLiteral("fpbz"), i.fpbz}, {QStringLiteral("jqbh"), QStringLiteral("112233445566")},
                  {QStringLiteral("nsrmc"), i.nsrmc}, {QStringLiteral("fhbh"), i.fhbh},
                  {QStringLiteral("jqsj"), i.kprq.startOfDay().addSecs(9 * 3600)},
                  {QStringLiteral("fpmc"), i.fpmc}});
    }
    static int count(const QString& table)
    {
        // The table name is appended to the SQL text rather than bound as a parameter, so callers
        // pass a bare table name.
        return Db::scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
};
