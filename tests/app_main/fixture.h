#pragma once
// A fresh data root with a new database (delivered schema, seed rows, upgrade)
// and a data module for each test.
#include "datamodule.h"
#include "dialogs/dialogservice.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class MainFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Inserts one fp_zb row.
    void addInvoice(const QString& nsrdjh, qint64 fphm, const QDate& kprq, const QString& fpbz,
                    const QString& kpje, const QDateTime& jqsj, const QVariant& fhbh = 0,
                    const QVariant& yfphm = QVariant(), const QString& fpmc = QStringLiteral("北京市国家税务局通用机打发票"));

    QString root() const { return dir_->path(); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TDataModule1> dm_;
    std::unique_ptr<ScopedScriptedDialogs> dialogs_;
};
