#pragma once
// Scripted demonstration for machines without a display: logs in, passes the
// template choice and saves a screenshot of each window on the road.
#include <QString>

class TLogFrm;

// Starts the script on the running event loop; the program ends after it.
void runDemonstration(TLogFrm* login, const QString& screenshotDir);
