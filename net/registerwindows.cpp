/*
 * Installs the network workers and maps five action names to functions that open network windows.
 * Each opener builds its dialog on the stack and runs it modally, so the window is destroyed when
 * it closes.
 */
#include "net/registerwindows.h"

#include "core/windowregistry.h"
#include "net/networkworkers.h"
#include "net/tfrmbsnet.h"
#include "net/tfrmfpjb.h"
#include "net/tfrmjkxx.h"
#include "net/tfrmsbmx.h"
#include "net/tfrmsqfp.h"

namespace Net {

namespace {

template <class Window>
void open(QWidget* parent)
{
    Window window(parent);
    window.exec();
}

} // namespace

void registerWindows()
{
    installNetworkWorkers();
    registerWindow(QStringLiteral("atSjSbWS"), open<TfrmBsnet>);
    registerWindow(QStringLiteral("atJkxxWS"), open<TfrmJkxx>);
    registerWindow(QStringLiteral("atSbmxsjWS"), open<TfrmSbmx>);
    registerWindow(QStringLiteral("atSqgmfpWS"), open<TfrmSqfp>);
    registerWindow(QStringLiteral("atFpjbWS"), open<TfrmFpjb>);
}

} // namespace Net
