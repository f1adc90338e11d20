#include "finance/Money.h"

namespace kv::finance {

Cents ToCents(double value)
{
    return kv::core::UnitsOf(value, 2).value_or(0);
}

Cents ToCents(const Decimal& value)
{
    return kv::core::RoundUnits(value.units, value.scale, 2);
}

bool ReadMoney(const QString& text, const QString& field, bool signAllowed, Cents* cents, QString* error)
{
    const kv::core::AmountReading r = kv::core::ReadAmount(text, kv::core::MoneyField(field, signAllowed));
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return false;
    }
    *cents = r.value->units;
    return true;
}

QString FormatAmountPoint(Cents cents)
{
    return kv::core::FixedText(cents, 2, 2, u'.');
}

QString FormatAmount(Cents cents)
{
    return kv::core::FixedText(cents, 2, 2, kv::core::WorkstationDecimalPoint());
}

Cents CentsOf(const kv::db::Query& q, const QString& column)
{
    return q.scaledValue(column, 2).value_or(0);
}

Decimal DecimalOf(const kv::db::Query& q, const QString& column, int scale)
{
    return Decimal{q.scaledValue(column, scale).value_or(0), scale};
}

Decimal DecimalOfValue(const QVariant& value, int scale)
{
    if (!value.isValid() || value.isNull())
        return Decimal{0, scale};
    if (value.metaType() == QMetaType::fromType<kv::db::ScaledInt>()) {
        const auto x = value.value<kv::db::ScaledInt>();
        return kv::core::AtScale(Decimal{x.units, x.scale}, scale);
    }
    return Decimal{kv::core::UnitsOf(value.toDouble(), scale).value_or(0), scale};
}

Decimal NetPrice(const Decimal& grossPrice, const Decimal& vatPercent)
{
    // gross / (1 + vat/100) = gross × 10^6 / (10^6 + vat × 10^4), in units of
    // the price's scale (vat × 10^4 is the rate in units of four decimals);
    // 128 bits hold every intermediate
    const Decimal g = kv::core::AtScale(grossPrice, kPriceScale);
    const qint64 factor = 1000000 + kv::core::RoundUnits(vatPercent.units, vatPercent.scale, 4);
    if (factor == 0)
        return g;
    using Wide = __int128;
    const Wide num = Wide(g.units) * 1000000;
    Wide q = num / factor;
    const Wide r = num % factor;
    const Wide twice = (r < 0 ? -r : r) * 2;
    if (twice >= (factor < 0 ? -Wide(factor) : Wide(factor)))
        q += ((num < 0) != (factor < 0)) ? -1 : 1;
    return Decimal{qint64(q), kPriceScale};
}

namespace {
constexpr qint64 kCentInLineUnits = 10000000000; // one cent in units of 10^-12
} // namespace

void WholeLinesGross::add(const Decimal& netPrice, const Decimal& vatPercent)
{
    // price (10^-6) × (1 + VAT/100) (10^-6: 10^6 + the rate's four decimals)
    // in units of 10^-12; 128 bits hold the product
    const Decimal price = kv::core::AtScale(netPrice, kPriceScale);
    const qint64 factor = 1000000 + kv::core::RoundUnits(vatPercent.units, vatPercent.scale, 4);
    const __int128 units = __int128(price.units) * factor + m_rest;
    m_cents += qint64(units / kCentInLineUnits);
    m_rest = qint64(units % kCentInLineUnits);
}

Cents WholeLinesGross::cents() const
{
    // the whole cents and the rest of one sign, so the rest rounds as the sum does
    qint64 whole = m_cents;
    qint64 rest = m_rest;
    if (whole > 0 && rest < 0) {
        --whole;
        rest += kCentInLineUnits;
    } else if (whole < 0 && rest > 0) {
        ++whole;
        rest -= kCentInLineUnits;
    }
    return whole + kv::core::RoundUnits(rest, 12, 2);
}

} // namespace kv::finance
