#pragma once
// The master data windows on a fresh upgraded database (SQLite), with the test taxpayer,
// two tax items and scripted dialogs.
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "tests/support/mainfixture.h"
#include "tests/support/widgets.h"

#include <QApplication>
#include <ostream>
#include <QTimer>
#include <functional>

// Amounts and quantities in failure messages.
inline void PrintTo(const Money& m, std::ostream* os) { *os << m.toString4().toStdString(); }

class MasterdataFixture : public MainFixture {
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        dm_->TaxpayerId = QStringLiteral("110101999999999");
        Db::exec(QStringLiteral("delete from fp_qyyphd"));
        addTaxItem(1, QStringLiteral("商业"), 300);
        addTaxItem(2, QStringLiteral("服务业"), 500);
    }

    static void addTaxItem(int index, const QString& name, int rate)
    {
        Db::exec(QStringLiteral("insert into fp_qyyphd(szsmsyh,szxmdm,sl,jyxmzwmc) values(:i,'0101',:sl,:n)"),
                 {{QStringLiteral("i"), index}, {QStringLiteral("sl"), rate}, {QStringLiteral("n"), name}});
    }

    ScriptedDialogService& dialogs() { return dialogs_->service(); }
    QStringList texts() { return dialogs().texts(); }

    // Answers the next questions in order.
    void answer(std::initializer_list<DialogButton> buttons)
    {
        for (DialogButton b : buttons)
            dialogs().buttonAnswers.append(b);
    }

    // Runs fn on the next modal window of type T once it is shown (the window a handler opens
    // with exec()); the window is closed afterwards unless fn closed it.
    template <typename T>
    static void onModal(std::function<void(T*)> fn)
    {
        QTimer::singleShot(0, [fn] {
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            EXPECT_NE(w, nullptr) << "no modal window of the expected type";
            if (!w)
                return;
            fn(w);
            if (w->isVisible())
                w->reject();
        });
    }

    static int count(const QString& sql, const QVariantMap& params = {})
    {
        return Db::scalar(sql, params).toInt();
    }
};
