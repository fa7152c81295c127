#pragma once
// A fresh data root with its local configuration and a fresh database on
// SQLite or (when INVDESK_TEST_PG is set) on PostgreSQL. Window-free
// (invdesk_testsupport_core), except startProgramState.
#include "core/db/database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class TDataModule1;

namespace TestSupport {
bool postgresAvailable();
// Engines to run database tests on: SQLite always, PostgreSQL when configured.
std::vector<DbEngine> engines();
const char* engineName(DbEngine e);

class TestRoot {
public:
    // Prepares a data root (delivered templates and settings) and writes its
    // invdesk.conf for the engine; on PostgreSQL a new database is created.
    explicit TestRoot(DbEngine engine = DbEngine::SQLite);
    ~TestRoot();
    QString root() const { return dir_.path(); }
    DbEngine engine() const { return engine_; }
    // Creates the data module, opens and fills the database (DataModuleCreate); a failed
    // connection's text goes to *error.
    TDataModule1& createDataModule(QString* error = nullptr);
    // createDataModule + template fix-up + upgrade, its warnings shown through the dialog
    // service as the login window shows them. Defined in the window-level support
    // (invdesk_testsupport: programstate.cpp), as the template fix-up lives in print/.
    TDataModule1& startProgramState();
    TDataModule1* dataModule() { return dm_.get(); }
    // Opens the configured database without the delivered schema (an empty one).
    void openEmptyDatabase();
    // A file or folder inside the data root.
    QString path(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    DbEngine engine_;
    QString pgDatabase_;
    std::unique_ptr<TDataModule1> dm_;
};
} // namespace TestSupport
