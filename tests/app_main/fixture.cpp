/*
 * Gives each test a fresh temporary data root containing Data, Template/kpfile and help folders,
 * three template files copied from the source data directory, and a SQLite database built from the
 * schema and seed scripts. It then upgrades that database through the data module and sets up
 * scripted dialogs, a do-nothing end handler, an empty window registry, and device ports that lead
 * to the emulator. TearDown disconnects the device while the data module still exists, and removes
 * the temporary folder only after the database is closed. main runs every test on Qt's offscreen
 * platform and writes logs to a temporary folder.
 */
#include "fixture.h"

#include "core/dataroot.h"
#include "core/lifecycle.h"
#include "core/logging.h"
#include "db/database.h"
#include "deviceports.h"
#include "main/windowregistry.h"
#include "norfell.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {
QString readAll(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty text, which the check on the schema turns into a fatal
    // failure.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}
} // namespace

void MainFixture::SetUp()
{
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    QDir(root()).mkpath(QStringLiteral("Data"));
    QDir(root()).mkpath(QStringLiteral("Template/kpfile"));
    QDir(root()).mkpath(QStringLiteral("help"));
    DataRoot::setCurrent(root());
    const QString src = QStringLiteral(INVDESK_SOURCE_DATA_DIR);
    for (const char* t : {"00000.xml", "00001.xml", "00002.xml"})
        QFile::copy(src + QStringLiteral("/Template/kpfile/") + QLatin1String(t),
                    root() + QStringLiteral("/Template/kpfile/") + QLatin1String(t));

    DbSettings s;
    s.driver = QStringLiteral("QSQLITE");
    s.path = root() + QStringLiteral("/Data/zurad.db");
    Db::open(s);
    const QString schema = readAll(src + QStringLiteral("/schema.sql"));
    const QString seed = readAll(src + QStringLiteral("/seed.sql"));
    ASSERT_FALSE(schema.isEmpty());
    Db::runScript(schema);
    Db::runScript(seed);

    dm_ = std::make_unique<TDataModule1>();
    dm_->FormMode = 9;
    // The upgrade runs on the freshly seeded database, as it would on a delivered one.
    dm_->dbupdate();
    dialogs_ = std::make_unique<ScopedScriptedDialogs>();
    Lifecycle::resetEndRequested();
    Lifecycle::setEndHandler([](int) {});
    clearWindowRegistry();
    // Every port leads to the emulator in this data root, as in the program.
    configureDevicePorts();
    dm_->ComPort = 1;
}

void MainFixture::TearDown()
{
    DisconnectTaxEquipment();
    clearWindowRegistry();
    Lifecycle::setEndHandler(nullptr);
    dialogs_.reset();
    dm_.reset();
    Db::close();
    dir_.reset();
}

// Invoice code, check code, payer and machine number are fixed; the caller supplies the taxpayer,
// number, date, flag, amount, time, household, original number and invoice name.
void MainFixture::addInvoice(const QString& nsrdjh, qint64 fphm, const QDate& kprq, const QString& fpbz,
                             const QString& kpje, const QDateTime& jqsj, const QVariant& fhbh,
                             const QVariant& yfphm, const QString& fpmc)
{
    Db::exec(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,skm,fkhm,kpje,fpbz,yfphm,jqbh,fhbh,jqsj,fpmc) "
                            "values(:nsrdjh,:fpdm,:fphm,:kprq,:skm,:fkhm,:kpje,:fpbz,:yfphm,:jqbh,:fhbh,:jqsj,:fpmc)"),
             {{QStringLiteral("nsrdjh"), nsrdjh},
              {QStringLiteral("fpdm"), QStringLiteral("01100000000000012345")},
              {QStringLiteral("fphm"), fphm},
              {QStringLiteral("kprq"), kprq},
              {QStringLiteral("skm"), QStringLiteral("1234567890123456789012345")},
              {QStringLiteral("fkhm"), QStringLiteral("对方公司")},
              {QStringLiteral("kpje"), kpje},
              {QStringLiteral("fpbz"), fpbz},
              {QStringLiteral("yfphm"), yfphm},
              {QStringLiteral("jqbh"), QStringLiteral("112233445566")},
              {QStringLiteral("fhbh"), fhbh},
              {QStringLiteral("jqsj"), jqsj},
              {QStringLiteral("fpmc"), fpmc}});
}

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, because the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir logRoot;
    // logRoot stays alive to the end of main, after Log::shutdown(), so the log folder exists
    // while logging is still configured.
    Log::configure(logRoot.path());
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    Log::shutdown();
    return rc;
}
