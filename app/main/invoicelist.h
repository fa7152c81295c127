#pragma once
// The main window's invoice list: query criteria and their checks, the query
// over fp_zb, the cell formats and a table model with the list's colours.
#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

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
    QDateTime time;
    qint64 amountUnits = 0; // Money units, already negated for refunds
    qint64 number = 0;
    qint64 original = 0;
    bool amountNull = true;
    bool numberNull = true;
    char flag = 0;          // '1' normal, '2' refund, '3' void, 0 null
};

QString cellText(const Row& row, int rowIndex, int column);

// Runs the list query for the taxpayer; throws DbError on a database failure.
// The criteria must have passed validate().
QVector<Row> query(const Criteria& c, const QString& taxpayerId);

class Model : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QVector<Row> rows);
    const QVector<Row>& rows() const { return rows_; }
    const Row* rowAt(int row) const { return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVector<Row> rows_;
};

} // namespace InvoiceList
