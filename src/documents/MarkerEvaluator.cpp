/*
 * Fills template text by rewriting it in place: a pass looks for one family of markers or calls
 * and puts the result where the marker stood, so a later pass reads what an earlier one wrote.
 * That makes the order of the passes part of the language: field values arrive first, then come
 * the calls that take them as arguments. EvalRange and EvalTemplateText run different sets of
 * passes through the same evaluator, and the mode they pick decides where field values come from
 * and how a failure reaches the caller.
 */
#include "documents/MarkerEvaluator.h"

#include "core/Amounts.h"
#include "documents/AmountWords.h"
#include "documents/Numbers.h"
#include "platform/word/Package.h"

namespace kv::documents {

QString CommasToSemicolons(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char(','), QLatin1Char(';'));
    return out.trimmed();
}

namespace {

// Range asks the context which data set serves a name and ends a failure as a message; Block reads
// the main data set alone and lets a failure out as FillAborted.
enum class Mode { Range, Block };

QString notANumber(const QString& text)
{
    return QStringLiteral("\"%1\" nav derīgs skaitlis").arg(text);
}

class Evaluator {
public:
    Evaluator(MarkedText& text, FillContext& context, Mode fillMode) : t(text), ctx(context), mode(fillMode) {}

    void removeGroups();
    void fieldsAndSums();
    void firstCharacters();
    void arithmeticLastFirst();
    void arithmeticInOrder(const QString& name);
    void recordNumbers();
    void dates();
    void amounts();

private:
    [[noreturn]] void fail(const QString& text) const;
    QString fieldText(const QString& name);
    QString sumText(const QString& name);
    void fieldMissing(const QString& name, const QString& why);
    // The column of a field in the set; -1, reported, when it has none.
    int column(DataSet* set, const QString& name);
    // The ")" that closes a call opened at `open`, or -1 when the call is
    // left as written (no ")" or a paragraph mark before it).
    int closingParenthesis(int callStart, int open) const;
    // Evaluates one arithmetic call; the length of its result, or -1 when
    // the call was left as written.
    int arithmetic(int at, const QString& name);

    MarkedText& t;
    FillContext& ctx;
    Mode mode;
};

// Does not return, so callers go on without a check after it. EvalError is caught in EvalRange,
// while FillAborted passes through EvalTemplateText, which has no handler, to its caller.
void Evaluator::fail(const QString& text) const
{
    if (mode == Mode::Block)
        throw FillAborted(text);
    throw EvalError(text);
}

// Only reports, it does not stop the evaluation: fieldText and sumText then return an empty
// string, which replaces the marker.
void Evaluator::fieldMissing(const QString& name, const QString& why)
{
    if (mode == Mode::Range)
        ctx.report(QStringLiteral("Kļūda!!!!\n Mēģinot iegūt datus no lauka : ") + name + QLatin1Char('\n') + why);
    else
        ctx.report(QStringLiteral("Kļūda! ") + why);
}

int Evaluator::column(DataSet* set, const QString& name)
{
    // A null set gives the same -1 and the same message as an unknown name, so callers need to
    // test only the index before they use the set.
    const int index = set ? set->fieldIndex(name) : -1;
    if (index < 0)
        fieldMissing(name, QStringLiteral("Lauks \"%1\" nav atrasts").arg(name));
    return index;
}

QString Evaluator::fieldText(const QString& name)
{
    DataSet* set = mode == Mode::Block ? ctx.main : ctx.fieldSource(name);
    const int index = column(set, name);
    if (index < 0)
        return {};
    const QString value = ValueText(set->value(index), ctx.decimalPoint, ctx.kept(name));
    // firstCharacters cuts its arguments at the first comma, so a comma inside the value must not
    // survive: with "Liepa, Anna" in "FST(<VARDS>,1)" the count would be read as "Anna,1". The
    // test looks at the whole text, so fields outside the call are changed too.
    return t.contains(QStringLiteral("FST(")) ? CommasToSemicolons(value) : value;
}

QString Evaluator::sumText(const QString& name)
{
    DataSet* set = mode == Mode::Block ? ctx.main : ctx.sumSource(name);
    const int index = column(set, name);
    if (index < 0)
        return {};
    // Reads every record without moving the current one: a sum inside a
    // detail row or block leaves the record walk where it was.
    double sum = 0;
    // A value that yields no number adds nothing, so a column without numbers sums to 0.
    for (const QVariantList& row : set->rows.rows)
        if (const std::optional<double> v = ValueNumber(row.value(index)))
            sum += *v;
    return kv::core::GeneralText(sum, ctx.decimalPoint);
}

void Evaluator::removeGroups()
{
    // The search resumes at g because the text behind the removed group has moved there: "a
    // GROUP<X>b" becomes "a b". A group without ">" stays as written and ends the pass.
    for (int g = t.find(QStringLiteral("GROUP<")); g >= 0; g = t.find(QStringLiteral("GROUP<"), g)) {
        const int end = t.find(QStringLiteral(">"), g + 6);
        if (end < 0)
            return;
        t.replace(g, end + 1 - g, {});
    }
}

void Evaluator::fieldsAndSums()
{
    int from = 0;
    for (int lt = t.find(QStringLiteral("<")); lt >= 0; lt = t.find(QStringLiteral("<"), from)) {
        const int gt = t.find(QStringLiteral(">"), lt + 1);
        if (gt < 0)
            return;
        const int nextLt = t.find(QStringLiteral("<"), lt + 1);
        // "<" with no name, with another "<" before its ">", or with a name
        // that a value brought in, is plain text.
        if (gt == lt + 1 || (nextLt >= 0 && nextLt < gt) || t.hasLiteralOrBreak(lt + 1, gt - lt - 1)) {
            // Passes over this "<" alone, so in "a<b<VARDS>" the second one is still evaluated.
            from = lt + 1;
            continue;
        }
        const QString name = t.mid(lt + 1, gt - lt - 1);
        // The three letters right before "<" make it a sum and are replaced with it: in
        // "SUM<ECTS>" lt is 3 and gt is 8, so start is 0 and nine characters go.
        const bool sum = lt >= 3 && t.find(QStringLiteral("SUM"), lt - 3) == lt - 3;
        const QString value = sum ? sumText(name) : fieldText(name);
        const int start = sum ? lt - 3 : lt;
        t.replace(start, gt + 1 - start, value);
        // Going on behind the value keeps the search from starting at a "<" that the value itself
        // holds.
        from = start + int(value.size());
    }
}

int Evaluator::closingParenthesis(int callStart, int open) const
{
    // Takes the first ")" without counting nested pairs, so an inner call has to be replaced
    // before the outer one is measured.
    const int close = t.find(QStringLiteral(")"), open);
    if (close < 0 || t.mid(callStart, close - callStart).contains(QLatin1Char('\r')))
        return -1;
    return close;
}

void Evaluator::firstCharacters()
{
    int from = 0;
    for (int f = t.find(QStringLiteral("FST(")); f >= 0; f = t.find(QStringLiteral("FST("), from)) {
        const int comma = t.find(QStringLiteral(","), f + 4);
        // The ")" is sought only behind the comma, so one inside the first argument does not end
        // the call: "FST(Liepa (A),3)" gives "Lie".
        const int close = comma < 0 ? -1 : closingParenthesis(f, comma + 1);
        if (close < 0) {
            from = f + 1;
            continue;
        }
        const QString count = t.mid(comma + 1, close - comma - 1).trimmed();
        bool ok = false;
        const int n = count.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("\"%1\" nav vesels skaitlis").arg(count));
        // A count of zero or less leaves nothing in place of the call.
        const QString result = n > 0 ? t.mid(f + 4, qMin(n, close - f - 3)) : QString();
        t.replace(f, close + 1 - f, result);
        from = f + int(result.size());
    }
}

int Evaluator::arithmetic(int at, const QString& name)
{
    // Relies on each arithmetic name being four characters long, its "(" included.
    const int open = at + 4;
    const int close = closingParenthesis(at, open);
    if (close < 0)
        return -1;
    const QString call = t.mid(at, close + 1 - at);
    int comma = t.find(QStringLiteral(","), open);
    if (comma < 0 || comma > close)
        fail(QStringLiteral("Funkcijai %1 jānorāda divi argumenti, atdalīti ar komatu: %2").arg(name, call));
    const QString aText = t.mid(open, comma - open).trimmed();
    const QString bText = t.mid(comma + 1, close - comma - 1).trimmed();
    double a = 0;
    double b = 0;
    // An empty argument, such as a field without a value, counts as zero: "FLA(,5)" adds 0 and 5.
    if (!aText.isEmpty()) {
        if (const std::optional<double> v = ReadNumber(aText)) {
            a = *v;
        } else if (mode == Mode::Block) {
            fail(notANumber(aText));
        } else {
            // The range goes on after this message with a still 0, so "FLA(x,5)" gives 5. A second
            // argument that is no number ends the range through fail instead.
            ctx.report(QStringLiteral("Neizdevās piešķirt vērtību (StrToFloat) !!!\nNo ") + t.mid(open, close - open)
                       + QStringLiteral("\nIzgriezums=") + aText + QStringLiteral("\nFunkcija : ") + name
                       + QStringLiteral("\nKoAtrada=") + name + QStringLiteral("\noldLinija=") + t.mid(at)
                       + QLatin1Char('\n') + notANumber(aText));
        }
    }
    if (!bText.isEmpty()) {
        const std::optional<double> v = ReadNumber(bText);
        if (!v)
            fail(notANumber(bText));
        b = *v;
    }
    QString result;
    // Division by zero is answered with a fixed text and not carried out. The last branch is
    // "FFL(", whose second argument is the number of decimals with its fraction cut off, so 2.9
    // asks for two places.
    if (name == QLatin1String("FLA("))
        result = kv::core::GeneralText(a + b, ctx.decimalPoint);
    else if (name == QLatin1String("FLS("))
        result = kv::core::GeneralText(a - b, ctx.decimalPoint);
    else if (name == QLatin1String("FLM("))
        result = kv::core::GeneralText(a * b, ctx.decimalPoint);
    else if (name == QLatin1String("FLD("))
        result = b == 0 ? QStringLiteral("0.00") : kv::core::GeneralText(a / b, ctx.decimalPoint);
    else
        result = FixedNumber(a, int(b), ctx.decimalPoint);
    t.replace(at, close + 1 - at, result);
    return int(result.size());
}

// Works from the end of the text backwards. In "FLA(2,FLM(3,4))" the call at 6 is found before the
// one at 0 and becomes 12, and the outer call then adds 2 and 12 to get 14.
void Evaluator::arithmeticLastFirst()
{
    static const QString names[] = {QStringLiteral("FLA("), QStringLiteral("FLS("), QStringLiteral("FLM("),
                                    QStringLiteral("FLD("), QStringLiteral("FFL(")};
    // Each call is taken when every call that begins after it has been
    // replaced, so a call nested in another's argument goes first.
    for (int before = t.size();;) {
        int at = -1;
        QString name;
        for (const QString& n : names) {
            const int found = t.findLast(n, before);
            if (found > at) {
                at = found;
                name = n;
            }
        }
        if (at < 0)
            return;
        // Moved whether or not the call gets replaced, so a call left as written is stepped over
        // and the search still advances towards the start.
        before = at;
        arithmetic(at, name);
    }
}

// Reads forward for one name only, so the arguments must already be plain numbers when its turn
// comes.
void Evaluator::arithmeticInOrder(const QString& name)
{
    int from = 0;
    for (int at = t.find(name); at >= 0; at = t.find(name, from)) {
        const int length = arithmetic(at, name);
        // A call left as written is passed by one character, a replaced one by the length of its
        // result.
        from = length < 0 ? at + 1 : at + length;
    }
}

void Evaluator::recordNumbers()
{
    DataSet* set = mode == Mode::Block ? ctx.main : ctx.recordNumberSource();
    const QString number = QString::number(set ? set->recordNumber() : 0);
    // Marks are taken three at a time from the left: on record 7, "####" becomes "7#". Without a
    // data set the number is 0.
    for (int h = t.find(QStringLiteral("###")); h >= 0; h = t.find(QStringLiteral("###"), h))
        t.replace(h, 3, number);
}

void Evaluator::dates()
{
    int from = 0;
    for (int d = t.find(QStringLiteral("DatLat(")); d >= 0; d = t.find(QStringLiteral("DatLat("), from)) {
        // The 7 is the length of "DatLat(", so the argument starts right behind the parenthesis.
        const int close = closingParenthesis(d, d + 7);
        if (close < 0) {
            from = d + 1;
            continue;
        }
        const QString words = DatLat(t.mid(d + 7, close - d - 7));
        t.replace(d, close + 1 - d, words);
        from = d + int(words.size());
    }
}

void Evaluator::amounts()
{
    using Routine = QString (*)(double, const QString&, const QString&);
    // Each prefix has seven characters, which the offsets below rely on: at + 7 is the start of
    // the amount, and the six characters from at are the name without its parenthesis.
    static const QPair<QString, Routine> calls[] = {{QStringLiteral("SumLat("), SumLat},
                                                     {QStringLiteral("SumEng("), SumEng},
                                                     {QStringLiteral("SumRus("), SumRus},
                                                     {QStringLiteral("SumSwe("), SumSwe}};
    for (int before = t.size();;) {
        int at = -1;
        Routine routine = nullptr;
        for (const auto& call : calls) {
            const int found = t.findLast(call.first, before);
            if (found > at) {
                at = found;
                routine = call.second;
            }
        }
        if (at < 0)
            return;
        before = at;
        const int open = at + 7;
        const int close = closingParenthesis(at, open);
        if (close < 0)
            continue;
        const QString call = t.mid(at, close + 1 - at);
        const int comma = t.find(QStringLiteral(","), open);
        if (comma < 0 || comma > close)
            fail(QStringLiteral("Izsaukumā %1 jānorāda summa un valūta, piemēram, %2(12.50,EUR)").arg(call, t.mid(at, 6)));
        const QString amountText = t.mid(open, comma - open).trimmed();
        QString code = t.mid(comma + 1, close - comma - 1).trimmed();
        if (code.isEmpty())
            code = QStringLiteral("EUR");
        // Also stops an amount typed with a decimal comma: "SumLat(12,50,EUR)" is cut at its first
        // comma, which leaves "50,EUR" as the code.
        for (QChar c : code)
            if (!c.isLetter())
                fail(QStringLiteral("Izsaukumā %1 valūtas kods \"%2\" nav derīgs").arg(call, code));
        // An empty amount (a field that was NULL) is zero, written in words
        // like any other amount.
        const std::optional<double> amount = amountText.isEmpty() ? std::optional<double>(0.0) : ReadNumber(amountText);
        if (!amount)
            fail(QStringLiteral("Izsaukumā %1 summa %2").arg(call, notANumber(amountText)));
        QString words;
        // The routine's error is turned into the evaluator's own, so that it follows the mode like
        // every other failure here.
        try {
            words = routine(*amount, code, {});
        } catch (const AmountWordsError& e) {
            fail(e.text());
        }
        t.replace(at, close + 1 - at, words);
    }
}

} // namespace

void EvalRange(MarkedText& text, FillContext& context)
{
    Evaluator e(text, context, Mode::Range);
    try {
        // Groups go before fields because "GROUP<X>" contains "<X>", which fieldsAndSums would
        // take for a field. Arithmetic goes before amounts, so "SumLat(FLA(10,2),EUR)" already
        // reads "SumLat(12,EUR)" when amounts looks for the first comma and ")".
        e.removeGroups();
        e.fieldsAndSums();
        e.firstCharacters();
        e.arithmeticLastFirst();
        e.recordNumbers();
        e.dates();
        e.amounts();
    } catch (const EvalError& error) {
        context.report(QStringLiteral("Kļūda!!!!! ") + error.text());
    } catch (const kv::word::WordError& error) {
        context.report(QStringLiteral("Kļūda!!!!! ") + error.text());
    }
}

QString EvalTemplateText(const QString& text, FillContext& context)
{
    MarkedText marked(text);
    Evaluator e(marked, context, Mode::Block);
    e.fieldsAndSums();
    e.firstCharacters();
    // The order of these three passes limits nesting. "FFL(FLA(1,2),2)" works, since it reads
    // "FFL(3,2)" by the last pass, but "FLA(FLS(5,2),1)" throws: the first pass meets "FLS(5" as
    // its first argument.
    e.arithmeticInOrder(QStringLiteral("FLA("));
    e.arithmeticInOrder(QStringLiteral("FLS("));
    e.arithmeticInOrder(QStringLiteral("FFL("));
    e.recordNumbers();
    return marked.text();
}

} // namespace kv::documents
