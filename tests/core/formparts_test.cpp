// The OK/Cancel row and the declaration cycle preset that the dialogs of every folder build.
#include "core/datamodule.h"
#include "core/widgets/formparts.h"

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Each action is checked on a fresh dialog, so a connection made by one round cannot leak into the
// next.
TEST(FormPartsTest, OkCancelRowNamesTheButtonsAndCancelRejectsUnlessTheCallerConnectsIt)
{
    for (const auto action : {FormParts::CancelAction::Rejects, FormParts::CancelAction::CallerConnects}) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        // The row is built on the dialog's own layout; the OK text keeps its mnemonic marker
        // "(&O)" unchanged, and the cancel behaviour is chosen by the last argument.
        const FormParts::OkCancel b = FormParts::okCancelRow(&dialog, layout, QStringLiteral("检索(&O)"),
                                                             QStringLiteral("取消"), action);
        EXPECT_EQ(b.ok->objectName(), QStringLiteral("bbtnOk"));
        EXPECT_EQ(b.ok->text(), QStringLiteral("检索(&O)"));
        EXPECT_TRUE(b.ok->isDefault());
        EXPECT_EQ(b.cancel->objectName(), QStringLiteral("bbtnCancel"));
        EXPECT_EQ(b.cancel->text(), QStringLiteral("取消"));
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        b.cancel->click();
        // Rejects must emit rejected exactly once per click; CallerConnects must leave cancel
        // unconnected, so the same click emits nothing.
        EXPECT_EQ(rejected.count(), action == FormParts::CancelAction::Rejects ? 1 : 0);
    }
}

TEST(FormPartsTest, CyclePresetOffersTheNaturalMonthOnlyForCycleOne)
{
    // Each case sets only dm.DeclareCycle before calling presetCycle, which takes no module
    // argument.
    TDataModule1 dm;
    struct Case {
        const char* cycle;
        bool natural;
    };
    // A cycle text with blanks counts as its value (one of the former copies compared it untrimmed).
    const Case cases[] = {{"1", true}, {" 1 ", true}, {"0", false}, {"", false}, {"11", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cycle);
        dm.DeclareCycle = QString::fromLatin1(c.cycle);
        QRadioButton natural, other;
        FormParts::presetCycle(&natural, &other);
        // The two buttons are exclusive: the one that is checked is also the only one enabled, so
        // the user cannot switch away from the preset.
        EXPECT_EQ(natural.isChecked(), c.natural);
        EXPECT_EQ(natural.isEnabled(), c.natural);
        EXPECT_EQ(other.isChecked(), !c.natural);
        EXPECT_EQ(other.isEnabled(), !c.natural);
    }
}

} // namespace
