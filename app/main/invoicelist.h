#pragma once
// The main window's invoice list: query criteria and their checks, the query
// over fp_zb, the cell formats and a table model with the list's colours that
// shows the first screen at once and streams the rest in.
#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QTimer;

namespace InvoiceList {

enum class Mode { ByDate, ByNumber };

struct Criteria {
    Mode mode = Mode::ByDate;
    QDate from, to;          // date mode
    QString firstNo, lastNo; // number mode, as typed
    int typeIndex = 0;       // cbFplx: 0 all, 1 normal, 2 refund, 3 void
};

// The message that stops the query, or an empty string.
QString validate(const Criteria& c);
// fpbz pattern of the invoice type list.
QString flagPattern(int typeIndex);
// "%-.8d": at least eight digits with leading zeros.
QString formatNumber(qint64 n);
// Number field text after leaving it: digits rewritten as "%-.8d", empty stays empty.
QString normaliseNumberText(const QString& text);
// Machine number column: the last 12 characters of "0000" + jqbh.
QString machineNoCell(const QString& jqbh);
QString dateTimeText(const QDateTime& dt);
// Last day of the month of d.
QDate monthEnd(const QDate& d);

inline const QStringList& typeNames()
{
    static const QStringList names{QStringLiteral("所有发票种类"), QStringLiteral("正常票"),
                                   QStringLiteral("退票"), QStringLiteral("作废票")};
    return names;
}

enum Column {
    ColSeq, ColHousehold, ColName, ColNumber, ColFlag, ColTime, ColAmount, ColPayer, ColOriginal,
    ColMachine, ColCode, ColSkm, ColumnCount
};
const QStringList& columnTitles();
const QVector<int>& columnWidths();
Qt::Alignment columnAlignment(int column);

// One listed invoice, kept compact (formatted when shown).
struct Row {
    QString household;
    QString name;
    QString payer;
    QString machine;
    QString code;
    QString skm;
    QString time;           // jqsj as stored; formatted when shown
    qint64 amountUnits = 0; // Money units, already negated for refunds
    qint64 number = 0;
    qint64 original = 0;
    bool amountNull = true;
    bool numberNull = true;
    char flag = 0;          // '1' normal, '2' refund, '3' void, 0 null
};

QString cellText(const Row& row, int rowIndex, int column);

// A list of all kinds or of normal invoices with at least this many rows in
// range is read in jqsj order from the index fp_zb_sj instead of being sorted.
inline constexpr int kOrderedScanRows = 40000;

// The list query for the taxpayer, read in batches in query order. The
// criteria must have passed validate(). Throws DbError on a database failure.
class Cursor {
public:
    Cursor(const Criteria& c, const QString& taxpayerId, int orderedScanRows = kOrderedScanRows);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    // Appends up to `max` rows; false once the result is exhausted.
    bool fetch(QVector<Row>& out, int max);
    bool atEnd() const;
    // True when the rows come in order from the index instead of a sort.
    bool orderedScan() const;

    struct Impl;
private:
    std::unique_ptr<Impl> d_;
};

// The whole list at once.
QVector<Row> query(const Criteria& c, const QString& taxpayerId);

class Model : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit Model(QObject* parent = nullptr);
    ~Model() override;

    // Runs the query: the first screen is in the model on return, the rest is
    // appended in slices from the event loop. Throws DbError (the list keeps
    // its previous content).
    void start(const Criteria& c, const QString& taxpayerId);
    // Appends whatever the running query has not delivered yet.
    void fetchAll();
    bool loading() const { return cursor_ != nullptr; }
    // Drops the rest of a running query (the rows so far stay).
    void cancel() { stop(); }

    void setRows(QVector<Row> rows);
    const QVector<Row>& rows() const { return rows_; }
    const Row* rowAt(int row) const { return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr; }

    static constexpr int kFirstScreen = 100;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The running query has delivered its last row.
    void loaded();

private:
    void fetchSlice();
    void append(QVector<Row>& more);
    void stop();

    QVector<Row> rows_;
    std::unique_ptr<Cursor> cursor_;
    QTimer* slice_ = nullptr;
};

} // namespace InvoiceList
