#pragma once
// Currency amount in ten-thousandths of a yuan, as stored in NUMERIC(19,4)
// columns. Never a double for stored amounts or sums.
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>

class Money {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(int64_t tenThousandths) { Money m; m.units_ = tenThousandths; return m; }
    static constexpr Money fromFen(int64_t fen) { return fromUnits(fen * 100); }
    static constexpr Money fromYuan(int64_t yuan) { return fromUnits(yuan * kScale); }
    // Parses "12", "-12.5", "12.3456" (at most 4 decimals, "." only). Rounds half away
    // from zero past the fourth decimal. nullopt on anything else.
    static std::optional<Money> parse(const QString& text);
    // A database value: numeric string, integer or double (rounded to 4 decimals). Null -> 0.
    static Money fromVariant(const QVariant& v);

    constexpr int64_t units() const { return units_; }
    // Rounded to whole fen, half away from zero.
    int64_t toFen() const;
    // "%.2f" form, e.g. "-12.50".
    QString toString2() const;
    // Exact text with 4 decimals, e.g. "12.5000"; this is what goes into SQL parameters.
    QString toString4() const;
    QVariant toVariant() const { return toString4(); }
    Money abs() const { return fromUnits(units_ < 0 ? -units_ : units_); }
    bool isZero() const { return units_ == 0; }

    Money operator+(Money o) const { return fromUnits(units_ + o.units_); }
    Money operator-(Money o) const { return fromUnits(units_ - o.units_); }
    Money operator-() const { return fromUnits(-units_); }
    Money& operator+=(Money o) { units_ += o.units_; return *this; }
    Money& operator-=(Money o) { units_ -= o.units_; return *this; }
    bool operator==(Money o) const { return units_ == o.units_; }
    bool operator!=(Money o) const { return units_ != o.units_; }
    bool operator<(Money o) const { return units_ < o.units_; }
    bool operator>(Money o) const { return units_ > o.units_; }
    bool operator<=(Money o) const { return units_ <= o.units_; }
    bool operator>=(Money o) const { return units_ >= o.units_; }

private:
    int64_t units_ = 0;
};
