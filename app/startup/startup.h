#pragma once
// The start-up road: single-instance test, logging, title, data module, login
// window, marker; shared by the program and the end-to-end tests.
#include <QStringList>
#include <memory>

#include "core/datamodule.h"
#include "app/login/tlogfrm.h"
#include "app/startup/singleinstance.h"


struct StartupResult {
    bool refused = false;            // another copy runs on this data root
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<TDataModule1> dataModule;
    std::unique_ptr<TLogFrm> login;
};

// Needs a QApplication. Returns with the login window shown (or refused).
StartupResult startProgram(const QStringList& args);
