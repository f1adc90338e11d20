/*
 * Writes amounts of money in words in four languages, and dates in Latvian words. Each Sum
 * function hands its Language table to amountInWords, which checks and rounds the amount and
 * passes whole cents to centsInWords; InvoiceAmountInWords goes there directly, since its amount
 * is already in cents. The steps are shared and the languages differ only in their constant
 * tables. Number words in those tables end in a blank, apart from the teen marker, because the
 * digit groups are joined without separators.
 */
#include "documents/AmountWords.h"

#include "core/Amounts.h"
#include "core/DateFormat.h"

#include "core/MyProcDates.h"
#include "core/MyProcStrings.h"
#include "platform/clock/Clock.h"

#include <QDateTime>
#include <array>
#include <cmath>
#include <vector>

namespace kv::documents {

// The base class gets the sentence as UTF-8 for what(), while text() returns the QString without
// converting it back.
AmountWordsError::AmountWordsError(const QString& text)
    : std::runtime_error(text.toStdString()), m_text(text)
{
}

namespace {

using Words = std::array<const char*, 10>;

// The currency words chosen for one amount.
struct Currency {
    QString word;
    QString singularWord; // replaces word when the units group reads "one"
    QString subUnit;
};

// How the sub-unit word follows the cents.
enum class SubUnitRule {
    Always,        // one word for every amount
    Singular,      // the singular when the cents end in 1 but not in 11
    LastDigitRu,   // by the last digit only: 1, 2 to 4, other
};

// The words of one currency in one language. Codes are blank-separated; a
// null word means the code itself is written.
struct CurrencyWords {
    const char* codes;
    const char* word;
    const char* singularWord;
    const char* subOne;
    // Read only under LastDigitRu, so the other rows leave it null. Singular reads subOne and
    // subMany, Always reads subMany alone.
    const char* subFew;
    const char* subMany;
    SubUnitRule rule;
};

// The fixed text of a zero amount for some codes.
struct ZeroText {
    const char* codes;
    const char* text;
};

// What one language needs to write an amount; the steps are shared.
struct Language {
    // Each table is indexed by the digit itself. Entry 0 is empty, so a zero digit adds nothing,
    // except in teens, where entry 0 is the word for ten.
    Words units, tens, hundreds, teens;
    // Must equal tens[1] exactly: tensAndUnits compares the two to recognise a tens digit of 1,
    // and the marker itself is never written out.
    const char* teenMarker;
    // Must equal units[1] including the trailing blank, because the million and thousand groups
    // compare it untrimmed.
    const char* wordForOne;
    const char* millionOne;
    const char* millionMany;
    const char* thousandOne;
    const char* thousandMany;
    const char* belowOnePrefix;
    std::vector<CurrencyWords> currencies;
    std::vector<ZeroText> zeros;
};

// A key that is not a digit gives the empty text. centsInWords relies on this for the blanks that
// pad the whole units to nine places.
QString word(const Words& table, QChar key)
{
    if (key < QLatin1Char('0') || key > QLatin1Char('9'))
        return {};
    return QString::fromUtf8(table[key.unicode() - '0']);
}

// Only a to z change; other letters stay as they are.
QString asciiUpper(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString capitalizeFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

// The list is split so that only a whole code matches: "LV" is not found in "LS LVL", as it would
// be by a plain substring search.
bool listed(const char* codes, const QString& code)
{
    return QString::fromLatin1(codes).split(QLatin1Char(' ')).contains(code);
}

// The first row listing the code wins, and cents must not be empty. With Latvian EUR, "21" gives
// "cents" while "11" and "05" give "centi". A code in no row is written as itself, with no
// sub-unit word.
Currency currencyOf(const Language& lang, const QString& code, const QString& cents)
{
    for (const CurrencyWords& c : lang.currencies) {
        if (!listed(c.codes, code))
            continue;
        const QChar last = cents.back();
        const char* sub = c.subMany;
        if (c.rule == SubUnitRule::Singular && last == QLatin1Char('1') && cents != QLatin1String("11"))
            sub = c.subOne;
        else if (c.rule == SubUnitRule::LastDigitRu && last == QLatin1Char('1'))
            sub = c.subOne;
        else if (c.rule == SubUnitRule::LastDigitRu && last >= QLatin1Char('2') && last <= QLatin1Char('4'))
            sub = c.subFew;
        // fromUtf8 turns a null pointer into an empty string, so a row without a singular word
        // fails the isEmpty() test in centsInWords and keeps its word.
        return {c.word ? QString::fromUtf8(c.word) : code, QString::fromUtf8(c.singularWord), QString::fromUtf8(sub)};
    }
    return {code, {}, {}};
}

// The caller's sub-unit word matters only for a code without a fixed text: "GBP" with "pensi"
// gives "0 GBP 0 pensi".
QString zeroText(const Language& lang, const QString& code, const QString& subUnit)
{
    for (const ZeroText& z : lang.zeros)
        if (listed(z.codes, code))
            return QString::fromUtf8(z.text);
    return QStringLiteral("0 ") + code + QStringLiteral(" 0 ") + subUnit;
}

const Language kLatvian{
    {"", "viens ", "divi ", "trīs ", "četri ", "pieci ", "seši ", "septiņi ", "astoņi ", "deviņi "},
    {"", "teen", "divdesmit ", "trīsdesmit ", "četrdesmit ", "piecdesmit ", "sešdesmit ", "septiņdesmit ",
     "astoņdesmit ", "deviņdesmit "},
    {"", "viens simts ", "divi simti ", "trīs simti ", "četri simti ", "pieci simti ", "seši simti ",
     "septiņi simti ", "astoņi simti ", "deviņi simti "},
    {"desmit ", "vienpadsmit ", "divpadsmit ", "trīspadsmit ", "četrpadsmit ", "piecpadsmit ", "sešpadsmit ",
     "septiņpadsmit ", "astoņpadsmit ", "deviņpadsmit "},
    "teen", "viens ", "miljons ", "miljoni ", "tūkstotis ", "tūkstoši ", "** Nulle ",
    {{"LS LVL", "lati", "lats", "santīms", nullptr, "santīmi", SubUnitRule::Singular},
     {"EUR USD", nullptr, nullptr, "cents", nullptr, "centi", SubUnitRule::Singular}},
    {{"EUR", " 0 EUR 0 centi"}, {"USD", " 0 USD 0 centi"}, {"LS LVL", "0 lati 0 santīmi"}}};

const Language kEnglish{
    {"", "one ", "two ", "three ", "four ", "five ", "six ", "seven ", "eight ", "nine "},
    {"", "teen", "twenty ", "thirty ", "forty ", "fifty ", "sixty ", "seventy ", "eighty ", "ninety "},
    {"", "one hundred ", "two hundred ", "three hundred ", "four hundred ", "five hundred ", "six hundred ",
     "seven hundred ", "eight hundred ", "nine hundred "},
    {"ten ", "eleven ", "twelve ", "thirteen ", "fourteen ", "fifteen ", "sixteen ", "seventeen ", "eighteen ",
     "nineteen "},
    "teen", "one ", "million ", "millions ", "thousand ", "thousands ", "** nil ",
    {{"LS LVL", "lats", "lat", "santim", nullptr, "santims", SubUnitRule::Singular},
     {"USD EUR", nullptr, nullptr, nullptr, nullptr, "cents", SubUnitRule::Always}},
    {{"EUR", "0 EUR 0 cents"}, {"USD", " 0 USD 0 cents"}, {"LS LVL", " 0 lats 0 santims"}}};

const Language kRussian{
    {"", "один ", "два ", "три ", "четыре ", "пять ", "шесть ", "семь ", "восемь ", "девять "},
    {"", "teen", "двадцать ", "тридцать ", "сорок ", "пятьдесят ", "шестьдесят ", "семьдесят ", "восемьдесят ",
     "девяносто "},
    {"", "одна сотня ", "две сотни ", "три сотни ", "четыре сотни ", "пять сотен ", "шесть сотен ",
     "семь сотен ", "восемь сотен ", "девять сотен "},
    {"десять ", "одиннадцать ", "двенадцать ", "тринадцать ", "четырнадцать ", "пятнадцать ", "шестнадцать ",
     "семнадцать ", "восемнадцать ", "девятнадцать "},
    "teen", "один ", "миллион ", "миллионов ", "тысяча ", "тысяч ", "** Nulle ",
    {{"EUR", nullptr, nullptr, "цент", "цента", "центов", SubUnitRule::LastDigitRu},
     {"USD", nullptr, nullptr, nullptr, nullptr, "цента", SubUnitRule::Always},
     {"DEM", nullptr, nullptr, nullptr, nullptr, "пфеннинга", SubUnitRule::Always},
     {"LVL", nullptr, nullptr, nullptr, nullptr, "сантимов", SubUnitRule::Always}},
    {{"EUR", "0 EUR 0 центов"}, {"USD", " 0 USD 0 центов"}, {"LVL", " 0 лат 0 сантимов"}}};

const Language kSwedish{
    {"", "ett ", "två ", "tre ", "fyra ", "fem ", "sex ", "sju ", "åtta ", "nio "},
    {"", "tio", "tjugo ", "trettio ", "fyrtio ", "femtio ", "sextio ", "sjuttio ", "åttio ", "nittio "},
    {"", "ett hundra ", "två hundra ", "tre hundra ", "fyra hundra ", "fem hundra ", "sex hundra ",
     "sju hundra ", "åtta hundra ", "nio hundra "},
    {"tio ", "elva ", "tolv ", "tretton ", "fjorton ", "femton ", "sexton ", "sjutton ", "arton ", "nitton "},
    "tio", "ett ", "miljoner ", "miljoner ", "tusen ", "tusen ", "** nil ",
    {{"LS LVL", "lats", "lat", "santim", nullptr, "santims", SubUnitRule::Singular},
     {"USD EUR", nullptr, nullptr, nullptr, nullptr, "cents", SubUnitRule::Always},
     {"SEK", nullptr, nullptr, nullptr, nullptr, "ören", SubUnitRule::Always}},
    {{"EUR", "0 EUR 0 cents"}, {"USD", " 0 USD 0 cents"}, {"LS LVL", " 0 lats 0 santims"}, {"SEK", "0 SEK 0 ören"}}};

// The tens and units words of two digit keys; the teens take the place of
// both (the units word is then empty).
struct TensUnits {
    QString tens;
    QString units;
};

// For 15 the tens entry is the marker, so the result is teens[5] and an empty units word; 25 gives
// the words for twenty and five. The empty units word also keeps 11 from counting as "one" later.
TensUnits tensAndUnits(const Language& lang, QChar tensKey, QChar unitsKey)
{
    const QString tens = word(lang.tens, tensKey);
    if (tens == QLatin1String(lang.teenMarker))
        return {word(lang.teens, unitsKey), {}};
    return {tens, word(lang.units, unitsKey)};
}

// The words of a whole number of cents above 0, as " Words CUR cents": the
// cents' sub-unit word from the currency, unless `fixedSubUnit` names one.
QString centsInWords(const Language& lang, qint64 amountCents, const QString& code, const QString& fixedSubUnit)
{
    // The slicing below needs a text ending in a separator and two digits: the last two characters
    // are the cents, and all but the last three are the whole units.
    const QString fixed = kv::core::FixedText(amountCents, 2, 2, u'.');
    const QString cents = fixed.right(2);
    Currency currency = currencyOf(lang, code, cents);
    if (!fixedSubUnit.isEmpty())
        currency.subUnit = fixedSubUnit;

    QString centsText;
    // Zero cents have no number word and would leave only blanks, so they are written as digits:
    // 5.00 in Latvian euros gives " Pieci EUR  00 centi".
    if (cents.toInt() == 0) {
        centsText = QStringLiteral(" 00 ") + currency.subUnit;
    } else {
        const TensUnits tu = tensAndUnits(lang, cents[0], cents[1]);
        centsText = tu.tens + QLatin1Char(' ') + tu.units + QLatin1Char(' ') + currency.subUnit;
    }

    // Without whole units the group loop would find no words at all, so the prefix stands in for
    // them: 5 cents give "** Nulle EUR  pieci  centi".
    if (amountCents < 100)
        return QString::fromUtf8(lang.belowOnePrefix) + currency.word + QLatin1Char(' ') + centsText;

    // Padding to nine places makes three groups of three: 1234 becomes "   ", "  1" and "234", for
    // millions, thousands and units. A longer number would shift the groups, so callers must keep
    // amountCents within 99999999999.
    const QString whole = fixed.left(fixed.size() - 3).rightJustified(9, QLatin1Char(' '));
    const QString one = QString::fromUtf8(lang.wordForOne);
    QString words;
    for (int g = 0; g < 3; ++g) {
        const QString part = whole.mid(g * 3, 3);
        const TensUnits tu = tensAndUnits(lang, part[1], part[2]);
        const QString& units = tu.units;
        const QString text = word(lang.hundreds, part[0]) + tu.tens + tu.units;
        // An empty group gets no scale word. The singular follows the units word, so 21 in the
        // group takes millionOne, while 11, whose units word is empty, takes millionMany.
        if (g == 0 && !text.isEmpty())
            words += text + QString::fromUtf8(units == one ? lang.millionOne : lang.millionMany);
        else if (g == 1 && !text.isEmpty())
            words += text + QString::fromUtf8(units == one ? lang.thousandOne : lang.thousandMany);
        else if (g == 2) {
            words += text;
            // In Latvian lats, 1 and 21 end in "lats" and 11 in "lati".
            if (!currency.singularWord.isEmpty() && units.trimmed() == one.trimmed())
                currency.word = currency.singularWord;
        }
    }
    words += currency.word + QLatin1Char(' ');
    return QLatin1Char(' ') + capitalizeFirst(words) + centsText;
}

QString amountInWords(const Language& lang, double amount, const QString& currencyCode, const QString& subUnitWord)
{
    // This comes first because NaN compares false with everything and would pass the limit check
    // below.
    if (!std::isfinite(amount))
        throw AmountWordsError(QStringLiteral("Summu nevar uzrakstīt vārdiem: tā nav skaitlis !!!"));
    // Rounded first, so 0.999 is one unit and 1.999 two, never "nil" or "one".
    const double a = kv::core::RoundDigits(2, std::fabs(amount));
    // The rounded value is tested, so 999999999.999 is refused because it rounds to 1000000000.00.
    // The message shows the amount as it was given.
    if (a > kMaxAmountInWords)
        throw AmountWordsError(QStringLiteral("Summa %1 ir pārāk liela, lai to uzrakstītu vārdiem "
                                              "(lielākā ir 999999999.99) !!!")
                                   .arg(QString::number(std::fabs(amount), 'f', 2)));
    const QString code = asciiUpper(currencyCode).trimmed();
    const qint64 cents = kv::core::UnitsOf(a, 2).value_or(0);
    // Amounts that round to nothing, such as 0.004, also take the fixed zero text, as centsInWords
    // expects a count above 0.
    if (cents == 0)
        return zeroText(lang, code, subUnitWord);
    return centsInWords(lang, cents, code, {});
}

QDate readDate(const QString& text)
{
    return kv::core::ReadDate(text);
}

} // namespace

QString SumLat(double amount, const QString& currencyCode, const QString& subUnitWord)
{
    return amountInWords(kLatvian, amount, currencyCode, subUnitWord);
}

QString SumEng(double amount, const QString& currencyCode, const QString& subUnitWord)
{
    return amountInWords(kEnglish, amount, currencyCode, subUnitWord);
}

QString SumRus(double amount, const QString& currencyCode, const QString& subUnitWord)
{
    return amountInWords(kRussian, amount, currencyCode, subUnitWord);
}

QString SumSwe(double amount, const QString& currencyCode, const QString& subUnitWord)
{
    return amountInWords(kSwedish, amount, currencyCode, subUnitWord);
}

// The fixed "centi" overrides the table's choice, so 101 cents end in "centi" where SumLat writes
// "cents".
std::optional<QString> InvoiceAmountInWords(qint64 cents)
{
    const bool negative = cents < 0;
    const qint64 a = negative ? -cents : cents;
    if (a == 0)
        return QStringLiteral("0 EUR 0 centi");
    if (a > kLargestInvoiceAmountInWords)
        return std::nullopt;
    QString words = centsInWords(kLatvian, a, QStringLiteral("EUR"), QStringLiteral("centi"));
    if (!negative)
        return words;
    // "Mīnus" in front, the number word after it in lower case
    const QString prefix = words.startsWith(QStringLiteral("** ")) ? QStringLiteral("** ") : QStringLiteral(" ");
    // Only the first letter is lowered, so the currency code keeps its capitals. For -5 the result
    // is "** Mīnus nulle EUR  pieci  centi"; for -500 it is " Mīnus pieci EUR  00 centi".
    QString rest = words.mid(prefix.size());
    if (!rest.isEmpty())
        rest[0] = rest[0].toLower();
    return prefix + QStringLiteral("Mīnus ") + rest;
}

QString DatLat(const QString& dateText)
{
    const QString trimmed = dateText.trimmed();
    // The keyword is matched after trimming but with case kept, so "TEK_DAT" goes to the date
    // reader instead.
    const QDate date = trimmed == QLatin1String("tek_dat") ? kv::clock::now().date() : readDate(trimmed);
    if (!date.isValid())
        return {};
    // Year and day are zero-padded to four and two digits, so the fifth of a month reads "05.".
    return QString::number(date.year()).rightJustified(4, QLatin1Char('0')) + QStringLiteral(". gada ")
        + QString::number(date.day()).rightJustified(2, QLatin1Char('0')) + QStringLiteral(". ")
        + kv::core::MonthLocative(date.month());
}

} // namespace kv::documents
