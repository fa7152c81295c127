#pragma once
// A fresh data root (SQLite unless engine() says otherwise) with the delivered, upgraded
// database, a data module, scripted dialogs, an empty window registry and every device port
// leading to the emulator in the data root.
#include "core/datamodule.h"
#include "core/widgets/scripteddialogs.h"
#include "tests/support/testroot.h"

#include <gtest/gtest.h>
#include <memory>

class MainFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // The database engine of the data root; fixtures run over TestSupport::engines() return
    // their parameter.
    virtual DbEngine engine() const { return DbEngine::SQLite; }
    void TearDown() override;

    // Inserts one fp_zb row.
    void addInvoice(const QString& nsrdjh, qint64 fphm, const QDate& kprq, const QString& fpbz,
                    const QString& kpje, const QDateTime& jqsj, const QVariant& fhbh = 0,
                    const QVariant& yfphm = QVariant(), const QString& fpmc = QStringLiteral("北京市国家税务局通用机打发票"));

    QString root() const { return testRoot_->root(); }
    // The emulator's state file behind every port.
    QString deviceStatePath() const { return root() + QStringLiteral("/Data/taxbox.db"); }

    std::unique_ptr<TestSupport::TestRoot> testRoot_;
    TDataModule1* dm_ = nullptr;
    std::unique_ptr<ScopedScriptedDialogs> dialogs_;
};

// A data root on the test's engine parameter with the program's shared state and scripted
// dialogs: for window tests run over TestSupport::engines() that need no device.
class EngineStateTest : public ::testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        root = std::make_unique<TestSupport::TestRoot>(GetParam());
        root->startProgramState();
    }
    std::unique_ptr<TestSupport::TestRoot> root;
    ScopedScriptedDialogs dialogs;
};
