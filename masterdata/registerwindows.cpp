/*
 * Binds each of eight action names to a function that builds its dialog as a temporary on the
 * given parent and runs it modally. The dialog is therefore destroyed once exec returns.
 */
#include "masterdata/registerwindows.h"

#include "core/windowregistry.h"
#include "masterdata/tfrmblwh.h"
#include "masterdata/tfrmdpwh.h"
#include "masterdata/tfrmjhd.h"
#include "masterdata/tfrmjhdcx.h"
#include "masterdata/tfrmkcpd.h"
#include "masterdata/tfrmkhxxwh.h"
#include "masterdata/tfrmkpxmwh.h"
#include "masterdata/tfrmxtsz.h"

namespace Masterdata {

void registerWindows()
{
    registerWindow(QStringLiteral("atKhwh"), [](QWidget* parent) { TfrmKhxxWh(parent).exec(); });
    registerWindow(QStringLiteral("atKpxm"), [](QWidget* parent) { TfrmKpxmWh(parent).exec(); });
    registerWindow(QStringLiteral("atBlwh"), [](QWidget* parent) { TfrmBlwh(parent).exec(); });
    // The action atBlmx, named like the goods table, opens TfrmDpwh.
    registerWindow(QStringLiteral("atBlmx"), [](QWidget* parent) { TfrmDpwh(parent).exec(); });
    registerWindow(QStringLiteral("atJhd"), [](QWidget* parent) { TfrmJhd(parent).exec(); });
    registerWindow(QStringLiteral("atJhdcx"), [](QWidget* parent) { TfrmJhdcx(parent).exec(); });
    registerWindow(QStringLiteral("atKcpd"), [](QWidget* parent) { TfrmKcpd(parent).exec(); });
    registerWindow(QStringLiteral("atXtsz"), [](QWidget* parent) { TfrmXtsz(parent).exec(); });
}

} // namespace Masterdata
