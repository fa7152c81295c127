/*
 * Turns an escaped exception into a logged line and an error box shown through the dialog service.
 */
#include "core/errorreport.h"

#include "core/logging.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"

void reportError(QWidget* parent, const std::exception& e)
{
    QString text;
    // The text() of a DbError is used in preference to what().
    if (auto* db = dynamic_cast<const DbError*>(&e))
        text = db->text();
    else
        text = QString::fromUtf8(e.what());
    Log::error(QStringLiteral("未处理的错误: ") + text);
    DialogService::instance().message(parent, QStringLiteral("错误"), text, DialogIcon::Error, {DialogButton::Ok});
}

bool runReportingErrors(QWidget* parent, const std::function<void()>& fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        reportError(parent, e);
    } catch (...) {
        reportError(parent, std::runtime_error("unknown error"));
    }
    return false;
}
