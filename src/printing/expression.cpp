/*
 * Parses and evaluates the expression language of report templates and turns the results into
 * text. A recursive-descent parser builds a Node tree, capping nesting at kMaxExpressionDepth both
 * while it recurses and in each node's recorded depth. Node::eval walks the tree against an
 * EvalContext, which supplies fields, variables and aggregate results. MemoText splits a memo's
 * text once into literal pieces and bracketed expressions, then evaluate joins them for each row,
 * formatting each value. Value converts loosely between number, text, boolean and moment, and
 * formatPicture, formatPercent and qtDateFormat translate the templates' number and date patterns.
 */
#include "printing/expression.h"

#include "data/error.h"
#include "data/format.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace mz::report {

// ---------------------------------------------------------------- values

Value Value::fromMoment(const QDateTime &m, bool dateOnly, bool timeOnly)
{
    // dateOnly and timeOnly only steer how toText prints; the moment itself always holds a full
    // date and time.
    Value r;
    r.type = Type::DateTime;
    r.moment = m;
    r.dateOnly = dateOnly;
    r.timeOnly = timeOnly;
    return r;
}

Value Value::fromVariant(const QVariant &v)
{
    // Invalid and null variants become the null value; every integer and floating type becomes a
    // double, so 64-bit integers past 2^53 lose precision; dates become midnight moments flagged
    // date-only; times sit on 1899-12-30 flagged time-only; anything else goes through toString.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return fromNumber(v.toDouble());
    case QMetaType::Bool:
        return fromBool(v.toBool());
    case QMetaType::QDate:
        return fromMoment(QDateTime(v.toDate(), QTime(0, 0)), true);
    case QMetaType::QTime:
        return fromMoment(QDateTime(QDate(1899, 12, 30), v.toTime()), false, true);
    case QMetaType::QDateTime:
        return fromMoment(v.toDateTime());
    default:
        return fromText(v.toString());
    }
}

bool Value::toNumber(double *out) const
{
    switch (type) {
    case Type::Number: *out = number; return true;
    case Type::Bool: *out = boolean ? 1 : 0; return true;
    // Null and empty text read as 0 so arithmetic over blank fields still works; other text must
    // parse through fmt::parseNumber; a moment never converts and leaves out untouched.
    case Type::Null: *out = 0; return true;
    case Type::Text: {
        if (text.isEmpty()) {
            *out = 0;
            return true;
        }
        return fmt::parseNumber(text, out);
    }
    case Type::DateTime: return false;
    }
    return false;
}

bool Value::asBool() const
{
    switch (type) {
    case Type::Bool: return boolean;
    case Type::Number: return number != 0;
    // Text is true only as True in any letter case or exactly 1; a moment is true when valid.
    case Type::Text: return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    case Type::DateTime: return moment.isValid();
    case Type::Null: return false;
    }
    return false;
}

bool Value::toMoment(QDateTime *out) const
{
    if (type == Type::DateTime) {
        *out = moment;
        return moment.isValid();
    }
    // Numbers, booleans and null never convert to a moment.
    if (type != Type::Text)
        return false;
    const QString t = text.trimmed();
    // Text is tried in order: yyyy-MM-dd HH:mm:ss, ISO, the program's date format at midnight,
    // then a bare HH:mm:ss on 1899-12-30. out is written even on failure, with an invalid moment.
    QDateTime m = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!m.isValid())
        m = QDateTime::fromString(t, Qt::ISODate);
    if (!m.isValid()) {
        const QDate d = fmt::parseDate(t);
        if (d.isValid())
            m = QDateTime(d, QTime(0, 0));
    }
    if (!m.isValid()) {
        const QTime tm = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
        if (tm.isValid())
            m = QDateTime(QDate(1899, 12, 30), tm);
    }
    *out = m;
    return m.isValid();
}

QString Value::toText() const
{
    switch (type) {
    case Type::Null: return QString();
    case Type::Number: return fmt::general(number);
    case Type::Text: return text;
    case Type::Bool: return boolean ? QStringLiteral("True") : QStringLiteral("False");
    case Type::DateTime:
        if (dateOnly)
            return fmt::dateText(moment.date());
        if (timeOnly)
            return fmt::timeText(moment.time());
        return fmt::dateTimeText(moment);
    }
    return QString();
}

// ---------------------------------------------------------------- parser

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// A '#' may continue a name but never start one.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

const QStringList &knownFunctions()
{
    // Upper-case names of the built-in functions; a call to any other name that is not an
    // aggregate becomes a script call.
    static const QStringList names = {
        QStringLiteral("IIF"), QStringLiteral("FORMATFLOAT"), QStringLiteral("FORMATDATETIME"),
        QStringLiteral("TRIM"), QStringLiteral("UPPERCASE"), QStringLiteral("LOWERCASE"),
        QStringLiteral("LENGTH"), QStringLiteral("COPY"), QStringLiteral("POS"),
        QStringLiteral("ROUND"), QStringLiteral("INT"), QStringLiteral("FRAC"), QStringLiteral("ABS"),
        QStringLiteral("INTTOSTR"), QStringLiteral("FLOATTOSTR"), QStringLiteral("STRTOFLOAT"),
        QStringLiteral("STRTOINT"), QStringLiteral("DATETOSTR"), QStringLiteral("TIMETOSTR"),
        QStringLiteral("STR"), QStringLiteral("VAL")};
    return names;
}

// Reads the text left to right with m_i as the cursor; each method skips blanks itself, consumes
// its part and leaves m_i just after it. Precedence from lowest: or, and, not, comparison, + and
// -, * / div mod, unary sign, primary. Holds only a reference to the text, which must outlive the
// parser.
class ExprParser {
public:
    explicit ExprParser(const QString &s) : m_s(s) {}

    // Every way into a deeper level of the grammar goes through one of
    // these, so the parser's own recursion stays as shallow as the tree.
    class Nested {
    public:
        explicit Nested(ExprParser &p) : m_p(p)
        {
            // The counter rises on entry and the destructor lowers it again even when a throw
            // unwinds, so depth is counted per active recursion.
            if (++m_p.m_depth > kMaxExpressionDepth)
                tooDeep();
        }
        ~Nested() { --m_p.m_depth; }
        Nested(const Nested &) = delete;
        Nested &operator=(const Nested &) = delete;

    private:
        ExprParser &m_p;
    };

    std::unique_ptr<Node> parseAll()
    {
        auto node = parseOr();
        skip();
        // Anything left after one whole expression, such as the ') + 1' in 'a) + 1', is an error
        // that quotes the rest.
        if (m_i < m_s.size())
            fail(QStringLiteral("多余的内容“%1”").arg(m_s.mid(m_i)));
        return node;
    }

private:
    [[noreturn]] void fail(const QString &why) const { throw Error(why); }

    [[noreturn]] static void tooDeep()
    {
        throw LimitError(QStringLiteral("表达式嵌套超过 %1 层。").arg(kMaxExpressionDepth));
    }

    static std::unique_ptr<Node> deeper(std::unique_ptr<Node> n)
    {
        // Each node records one more than its deepest argument, which also catches long
        // left-folded chains built without recursion: each further + in 1+1+1+... adds one level.
        for (const auto &a : n->args)
            n->depth = std::max(n->depth, a->depth + 1);
        if (n->depth > kMaxExpressionDepth)
            tooDeep();
        return n;
    }

    void skip()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
    }

    QChar peek(qsizetype ahead = 0) const
    {
        return m_i + ahead < m_s.size() ? m_s[m_i + ahead] : QChar();
    }

    bool keyword(QLatin1String word)
    {
        skip();
        // Whole-word and case-insensitive: 'order' does not match 'or' because a name character
        // follows; on a miss only the skipped blanks are consumed.
        if (m_s.mid(m_i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const QChar after = peek(word.size());
        if (!after.isNull() && isIdentChar(after))
            return false;
        m_i += word.size();
        return true;
    }

    static std::unique_ptr<Node> binary(const QString &op, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Binary;
        n->op = op;
        n->args.push_back(std::move(a));
        n->args.push_back(std::move(b));
        return deeper(std::move(n));
    }

    std::unique_ptr<Node> parseOr()
    {
        // Parentheses and call arguments re-enter here, so every bracket level counts toward the
        // cap.
        Nested nested(*this);
        auto left = parseAnd();
        while (keyword(QLatin1String("or")))
            left = binary(QStringLiteral("or"), std::move(left), parseAnd());
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (keyword(QLatin1String("and")))
            left = binary(QStringLiteral("and"), std::move(left), parseNot());
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        if (keyword(QLatin1String("not"))) {
            Nested nested(*this);
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Not;
            n->args.push_back(parseNot());
            return deeper(std::move(n));
        }
        return parseComparison();
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto left = parseAdditive();
        skip();
        // Two-character operators are tried first so '<=' is not read as '<' followed by '='. Only
        // one comparison is taken, so 'a = b = c' leaves '= c' and is rejected.
        static const QStringList ops = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                        QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">")};
        for (const QString &op : ops) {
            if (m_s.mid(m_i, op.size()) == op) {
                m_i += op.size();
                return binary(op, std::move(left), parseAdditive());
            }
        }
        return left;
    }

    std::unique_ptr<Node> parseAdditive()
    {
        auto left = parseTerm();
        for (;;) {
            skip();
            const QChar c = peek();
            if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
                ++m_i;
                left = binary(QString(c), std::move(left), parseTerm());
            } else {
                return left;
            }
        }
    }

    std::unique_ptr<Node> parseTerm()
    {
        auto left = parseUnary();
        for (;;) {
            skip();
            const QChar c = peek();
            if (c == QLatin1Char('*') || c == QLatin1Char('/')) {
                ++m_i;
                left = binary(QString(c), std::move(left), parseUnary());
            } else if (keyword(QLatin1String("div"))) {
                left = binary(QStringLiteral("div"), std::move(left), parseUnary());
            } else if (keyword(QLatin1String("mod"))) {
                left = binary(QStringLiteral("mod"), std::move(left), parseUnary());
            } else {
                return left;
            }
        }
    }

    std::unique_ptr<Node> parseUnary()
    {
        skip();
        if (peek() == QLatin1Char('-')) {
            ++m_i;
            Nested nested(*this);
            auto n = std::make_unique<Node>();
            n->kind = Node::Kind::Negate;
            n->args.push_back(parseUnary());
            return deeper(std::move(n));
        }
        // A unary plus is dropped from the tree but still counts a level, so a long run of '+'
        // cannot recurse past the cap.
        if (peek() == QLatin1Char('+')) {
            ++m_i;
            Nested nested(*this);
            return parseUnary();
        }
        return parsePrimary();
    }

    QString quoted(QChar quote)
    {
        // The cursor starts on the opening quote; 'it''s' reads as it's, and reaching the end
        // without a closing quote fails.
        ++m_i; // opening quote
        QString out;
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i++];
            if (c == quote) {
                if (peek() == quote) { // doubled quote stands for itself
                    out.append(quote);
                    ++m_i;
                    continue;
                }
                return out;
            }
            out.append(c);
        }
        fail(QStringLiteral("引号不配对"));
    }

    QString identifier()
    {
        skip();
        if (!isIdentStart(peek()))
            fail(QStringLiteral("此处应为名称：“%1”").arg(m_s.mid(m_i)));
        const qsizetype start = m_i;
        while (m_i < m_s.size() && isIdentChar(m_s[m_i]))
            ++m_i;
        return m_s.mid(start, m_i - start);
    }

    // After "ds.": "field" or field.
    std::unique_ptr<Node> fieldOf(const QString &dataset)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Field;
        n->dataset = dataset;
        skip();
        // The field name is either quoted, allowing any characters, or a plain name.
        n->name = peek() == QLatin1Char('"') ? quoted(QLatin1Char('"')) : identifier();
        return n;
    }

    std::unique_ptr<Node> parsePrimary()
    {
        skip();
        const QChar c = peek();
        if (c.isNull())
            fail(QStringLiteral("表达式不完整"));
        if (c == QLatin1Char('(')) {
            ++m_i;
            auto inner = parseOr();
            skip();
            if (peek() != QLatin1Char(')'))
                fail(QStringLiteral("缺少“)”"));
            ++m_i;
            return inner;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            auto n = std::make_unique<Node>();
            n->constant = Value::fromText(quoted(c));
            return n;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && peek(1).isDigit())) {
            const qsizetype start = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == QLatin1Char('.')))
                ++m_i;
            bool ok = false;
            const double v = m_s.mid(start, m_i - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数字格式不正确"));
            auto n = std::make_unique<Node>();
            n->constant = Value::fromNumber(v);
            return n;
        }
        // Inside angle brackets, 'ds.field' is a field and a single name is a variable; either way
        // the closing '>' must follow.
        if (c == QLatin1Char('<')) { // <ds."field"> or <Variable>
            ++m_i;
            const QString first = identifier();
            std::unique_ptr<Node> n;
            skip();
            if (peek() == QLatin1Char('.')) {
                ++m_i;
                n = fieldOf(first);
            } else {
                n = std::make_unique<Node>();
                n->kind = Node::Kind::Name;
                n->name = first;
            }
            skip();
            if (peek() != QLatin1Char('>'))
                fail(QStringLiteral("缺少“>”"));
            ++m_i;
            return n;
        }
        if (!isIdentStart(c))
            fail(QStringLiteral("无法识别“%1”").arg(m_s.mid(m_i)));
        const QString name = identifier();
        skip();
        // True and False in any letter case become boolean constants, never variable names.
        if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            auto n = std::make_unique<Node>();
            n->constant = Value::fromBool(name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
            return n;
        }
        // The dot makes dataset.field only when a quote or name start follows it.
        if (peek() == QLatin1Char('.') && (peek(1) == QLatin1Char('"') || isIdentStart(peek(1)))) {
            ++m_i;
            return fieldOf(name);
        }
        // Upper-casing makes function names case-insensitive; the name as written is kept for
        // script calls.
        if (peek() == QLatin1Char('('))
            return call(name.toUpper(), name);
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Name;
        n->name = name;
        return n;
    }

    std::unique_ptr<Node> call(const QString &fn, const QString &name)
    {
        ++m_i; // (
        std::vector<std::unique_ptr<Node>> args;
        skip();
        // Arguments are full expressions separated by commas; an empty list is accepted.
        if (peek() != QLatin1Char(')')) {
            for (;;) {
                args.push_back(parseOr());
                skip();
                if (peek() == QLatin1Char(',')) {
                    ++m_i;
                    continue;
                }
                break;
            }
        }
        skip();
        if (peek() != QLatin1Char(')'))
            fail(QStringLiteral("函数 %1 缺少“)”").arg(fn));
        ++m_i;

        static const QHash<QString, AggregateKind> aggregates = {
            {QStringLiteral("SUM"), AggregateKind::Sum}, {QStringLiteral("COUNT"), AggregateKind::Count},
            {QStringLiteral("AVG"), AggregateKind::Avg}, {QStringLiteral("MIN"), AggregateKind::Min},
            {QStringLiteral("MAX"), AggregateKind::Max}};
        auto n = std::make_unique<Node>();
        // SUM, AVG, MIN and MAX take the value expression first and an optional band name second;
        // COUNT takes only the band name, first. The band must be a bare name, as in
        // SUM(<ds."price">, MasterData1).
        if (aggregates.contains(fn)) {
            n->kind = Node::Kind::Aggregate;
            n->aggregate = aggregates.value(fn);
            qsizetype bandArg = 1;
            if (n->aggregate == AggregateKind::Count) {
                bandArg = 0;
            } else {
                if (args.empty())
                    fail(QStringLiteral("%1 缺少参数").arg(fn));
                n->args.push_back(std::move(args[0]));
            }
            if (qsizetype(args.size()) > bandArg) {
                const Node &band = *args[size_t(bandArg)];
                if (band.kind != Node::Kind::Name)
                    fail(QStringLiteral("%1 的第 %2 个参数应为数据区名称").arg(fn).arg(bandArg + 1));
                n->name = band.name;
            }
            return deeper(std::move(n));
        }
        if (!knownFunctions().contains(fn)) {
            // Defined by the template's script, which does not run: the
            // layout warns once and the call gives an empty value.
            n->kind = Node::Kind::ScriptCall;
            n->op = fn;
            n->name = name;
            n->args = std::move(args);
            return n;
        }
        // Only IIF has its argument count checked here; other built-ins take any count, and
        // missing arguments evaluate as null.
        if (fn == QLatin1String("IIF") && args.size() != 3)
            fail(QStringLiteral("IIF 需要三个参数"));
        n->kind = Node::Kind::Call;
        n->op = fn;
        n->args = std::move(args);
        return deeper(std::move(n));
    }

    const QString &m_s;
    // Cursor into m_s; every read goes through peek or checks it against the size, so running past
    // the end yields a null character instead of indexing out of range.
    qsizetype m_i = 0;
    int m_depth = 0;
};

int compareValues(const Value &a, const Value &b)
{
    double x = 0, y = 0;
    // Numeric when either side is a number or boolean and both convert: text '10' against 9 gives
    // 10 > 9, while texts '10' and '9' compare as text and '10' sorts first. Otherwise moments
    // compare when either side is one and both convert, and the rest compares case-sensitively as
    // text. The result is always -1, 0 or 1.
    const bool numericSide = a.type == Value::Type::Number || b.type == Value::Type::Number ||
                             a.type == Value::Type::Bool || b.type == Value::Type::Bool;
    if (numericSide && a.toNumber(&x) && b.toNumber(&y))
        return x < y ? -1 : (x > y ? 1 : 0);
    if (a.type == Value::Type::DateTime || b.type == Value::Type::DateTime) {
        QDateTime p, q;
        if (a.toMoment(&p) && b.toMoment(&q))
            return p < q ? -1 : (p > q ? 1 : 0);
    }
    const int c = QString::compare(a.toText(), b.toText(), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

std::unique_ptr<Node> parseExpression(const QString &text)
{
    // Throws Error for bad syntax and LimitError for nesting past the cap.
    ExprParser parser(text);
    return parser.parseAll();
}

bool wholeNumber(double value, qint64 *out)
{
    if (!std::isfinite(value))
        return false;
    // Truncates toward zero, so -2.7 becomes -2; NaN and infinities are refused.
    value = std::trunc(value);
    // -2^63 is a double exactly; 2^63 is the first value past the range.
    if (value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        return false;
    *out = qint64(value);
    return true;
}

namespace {

// A count or position from an expression (COPY's arguments, ROUND's
// places), kept within `low`..`high` before it becomes an integer.
qsizetype clampedInt(double value, qsizetype low, qsizetype high)
{
    // NaN has no order, so it is sent to the low end explicitly before clamping.
    if (std::isnan(value))
        return low;
    return qsizetype(std::clamp(std::trunc(value), double(low), double(high)));
}

Value joined(const QString &a, const QString &b)
{
    // The size is checked before joining, so no text longer than kMaxTextLength is ever built.
    if (a.size() + b.size() > kMaxTextLength)
        throw LimitError(QStringLiteral("表达式的结果超过 %1 个字符。").arg(kMaxTextLength));
    return Value::fromText(a + b);
}

} // namespace

// ---------------------------------------------------------------- evaluation

Value Node::eval(EvalContext &ctx) const
{
    switch (kind) {
    case Kind::Constant:
        return constant;
    case Kind::Field:
        // Passes this node's cacheSlot and cacheData for the context to read and update on each
        // row.
        return ctx.field(dataset, name, &cacheSlot, &cacheData);
    case Kind::Name: {
        bool found = false;
        Value v = ctx.variable(name, &found);
        return v;
    }
    case Kind::Negate: {
        const Value v = args[0]->eval(ctx);
        // Negating null stays null, so a blank field prints blank and not as 0.
        return v.isNull() ? v : Value::fromNumber(-v.asNumber());
    }
    case Kind::Not:
        return Value::fromBool(!args[0]->eval(ctx).asBool());
    case Kind::Aggregate:
        return ctx.aggregate(*this);
    case Kind::ScriptCall:
        return {};
    case Kind::Binary: {
        // and and or evaluate the right side only when the left does not already decide.
        if (op == QLatin1String("and")) {
            if (!args[0]->eval(ctx).asBool())
                return Value::fromBool(false);
            return Value::fromBool(args[1]->eval(ctx).asBool());
        }
        if (op == QLatin1String("or")) {
            if (args[0]->eval(ctx).asBool())
                return Value::fromBool(true);
            return Value::fromBool(args[1]->eval(ctx).asBool());
        }
        const Value a = args[0]->eval(ctx);
        const Value b = args[1]->eval(ctx);
        const QChar c0 = op.at(0);
        if (op == QLatin1String("+")) {
            // + joins as text when either side is text, so 'A' + 1 gives A1; a moment plus a
            // number adds days, 0.5 adding 43200 seconds, and keeps only the date-only flag.
            if (a.type == Value::Type::Text || b.type == Value::Type::Text)
                return joined(a.toText(), b.toText());
            if (a.type == Value::Type::DateTime && b.type == Value::Type::Number) {
                // Days beyond any calendar a report prints give no date.
                if (!(std::fabs(b.number) < 3.6e6))
                    return Value();
                return Value::fromMoment(a.moment.addSecs(qint64(std::llround(b.number * 86400))), a.dateOnly);
            }
            // Null plus null stays null so blanks stay blank.
            if (a.isNull() && b.isNull())
                return a;
            return Value::fromNumber(a.asNumber() + b.asNumber());
        }
        if (op == QLatin1String("-"))
            return Value::fromNumber(a.asNumber() - b.asNumber());
        if (op == QLatin1String("*"))
            return Value::fromNumber(a.asNumber() * b.asNumber());
        if (op == QLatin1String("/")) {
            const double d = b.asNumber();
            // Division by zero gives null instead of infinity.
            return d == 0 ? Value() : Value::fromNumber(a.asNumber() / d);
        }
        if (op == QLatin1String("div") || op == QLatin1String("mod")) {
            // Integer division of what has no 64-bit whole part gives
            // nothing, as division by zero does.
            qint64 x = 0, y = 0;
            if (!wholeNumber(a.asNumber(), &x) || !wholeNumber(b.asNumber(), &y) || y == 0)
                return Value();
            const bool div = op == QLatin1String("div");
            if (y == -1) // the one quotient past the range: -2^63 div -1
                return Value::fromNumber(div ? -double(x) : 0.0);
            // C++ truncating division: 7 div -2 gives -3 and 7 mod -2 gives 1.
            return Value::fromNumber(double(div ? x / y : x % y));
        }
        const int cmp = compareValues(a, b);
        if (op == QLatin1String("="))
            return Value::fromBool(cmp == 0);
        if (op == QLatin1String("<>"))
            return Value::fromBool(cmp != 0);
        if (op == QLatin1String("<="))
            return Value::fromBool(cmp <= 0);
        if (op == QLatin1String(">="))
            return Value::fromBool(cmp >= 0);
        // Only < and > are left at this point, told apart by their first character.
        if (c0 == QLatin1Char('<'))
            return Value::fromBool(cmp < 0);
        return Value::fromBool(cmp > 0);
    }
    case Kind::Call: {
        if (op == QLatin1String("IIF"))
            return args[0]->eval(ctx).asBool() ? args[1]->eval(ctx) : args[2]->eval(ctx);
        std::vector<Value> v;
        v.reserve(args.size());
        for (const auto &a : args)
            v.push_back(a->eval(ctx));
        // Arguments past those given read as null.
        auto arg = [&](size_t i) { return i < v.size() ? v[i] : Value(); };
        if (op == QLatin1String("FORMATFLOAT")) {
            const QString f = arg(0).toText();
            // A format starting with % goes to formatPercent, any other to formatPicture, always
            // with '.' and ',' as separators.
            return Value::fromText(f.startsWith(QLatin1Char('%'))
                                       ? formatPercent(arg(1).asNumber(), f, QStringLiteral("."), QStringLiteral(","))
                                       : formatPicture(arg(1).asNumber(), f, QStringLiteral("."), QStringLiteral(",")));
        }
        if (op == QLatin1String("FORMATDATETIME")) {
            QDateTime m;
            // A value that is not a moment is returned as its text.
            if (!arg(1).toMoment(&m))
                return Value::fromText(arg(1).toText());
            return Value::fromText(QLocale::c().toString(m, qtDateFormat(arg(0).toText())));
        }
        if (op == QLatin1String("TRIM"))
            return Value::fromText(arg(0).toText().trimmed());
        if (op == QLatin1String("UPPERCASE"))
            return Value::fromText(arg(0).toText().toUpper());
        if (op == QLatin1String("LOWERCASE"))
            return Value::fromText(arg(0).toText().toLower());
        if (op == QLatin1String("LENGTH"))
            return Value::fromNumber(double(arg(0).toText().size()));
        if (op == QLatin1String("COPY")) {
            const QString s = arg(0).toText();
            // Positions count from 1: COPY('abcdef', 2, 3) gives bcd. The start is clamped to 1
            // through size + 1 and the count to 0 through size, so out-of-range arguments give a
            // shorter or empty text instead of failing.
            const qsizetype from = clampedInt(arg(1).asNumber(), 1, s.size() + 1);
            const qsizetype count = v.size() > 2 ? clampedInt(arg(2).asNumber(), 0, s.size()) : s.size();
            return Value::fromText(s.mid(from - 1, count));
        }
        if (op == QLatin1String("POS"))
            return Value::fromNumber(double(arg(1).toText().indexOf(arg(0).toText()) + 1));
        if (op == QLatin1String("ROUND")) {
            // Places are clamped to -20 through 20 and default to 0.
            const int decimals = v.size() > 1 ? int(clampedInt(arg(1).asNumber(), -20, 20)) : 0;
            return Value::fromNumber(fmt::round(arg(0).asNumber(), decimals));
        }
        // INT truncates toward zero, so INT(-2.5) is -2 and FRAC(-2.5) is -0.5.
        if (op == QLatin1String("INT"))
            return Value::fromNumber(std::trunc(arg(0).asNumber()));
        if (op == QLatin1String("FRAC")) {
            const double d = arg(0).asNumber();
            return Value::fromNumber(d - std::trunc(d));
        }
        if (op == QLatin1String("ABS"))
            return Value::fromNumber(std::fabs(arg(0).asNumber()));
        if (op == QLatin1String("STRTOFLOAT") || op == QLatin1String("STRTOINT") || op == QLatin1String("VAL"))
            return Value::fromNumber(arg(0).asNumber());
        if (op == QLatin1String("DATETOSTR")) {
            QDateTime m;
            return Value::fromText(arg(0).toMoment(&m) ? fmt::dateText(m.date()) : arg(0).toText());
        }
        if (op == QLatin1String("TIMETOSTR")) {
            QDateTime m;
            return Value::fromText(arg(0).toMoment(&m) ? fmt::timeText(m.time()) : arg(0).toText());
        }
        // INTTOSTR, FLOATTOSTR, STR
        return Value::fromText(arg(0).toText());
    }
    }
    return {};
}

void Node::collectAggregates(std::vector<Node *> &out)
{
    // Pre-order: an aggregate is listed before any aggregate inside its own arguments.
    if (kind == Kind::Aggregate)
        out.push_back(this);
    for (auto &a : args)
        a->collectAggregates(out);
}

void Node::collectScriptCalls(QStringList &out) const
{
    // A name differing only in letter case from one already listed is not added again; the first
    // spelling is kept.
    if (kind == Kind::ScriptCall && !out.contains(name, Qt::CaseInsensitive))
        out.append(name);
    for (const auto &a : args)
        a->collectScriptCalls(out);
}

bool Node::mentions(const QString &id) const
{
    // Only variable-name nodes match, case-insensitively; fields never do.
    if (kind == Kind::Name && name.compare(id, Qt::CaseInsensitive) == 0)
        return true;
    for (const auto &a : args)
        if (a->mentions(id))
            return true;
    return false;
}

// ---------------------------------------------------------------- memo texts

namespace {

// The index of the ']' closing the '[' at `open`, or -1.
qsizetype closingBracket(const QString &s, qsizetype open)
{
    // Brackets inside quotes are not counted, so in [IIF(a, ']', b)] the quoted bracket is skipped
    // and nesting like [a[b]] closes at the outer bracket.
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']') && --depth == 0)
            return i;
    }
    return -1;
}

InlineFormat splitInlineFormat(QString *expr)
{
    InlineFormat f;
    QChar quote;
    qsizetype at = -1;
    const QString &s = *expr;
    // Keeps the last unquoted ' #' followed by n, d or b in either case: '<price> #n%2.2f' leaves
    // '<price>' to parse and a numeric format %2.2f.
    for (qsizetype i = 0; i + 2 < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char(' ') && s[i + 1] == QLatin1Char('#') &&
                 QStringLiteral("nNdDbB").contains(s[i + 2]))
            at = i;
    }
    if (at < 0)
        return f;
    f.present = true;
    const QChar kind = s[at + 2].toLower();
    QString spec = s.mid(at + 3);
    if (kind == QLatin1Char('n')) {
        f.format.kind = FormatKind::Numeric;
        // A comma in a printf-style numeric spec stands for the decimal point, so %2,2f becomes
        // %2.2f.
        if (spec.startsWith(QLatin1Char('%')))
            spec.replace(QLatin1Char(','), QLatin1Char('.'));
    } else if (kind == QLatin1Char('d')) {
        f.format.kind = FormatKind::DateTime;
    } else {
        f.format.kind = FormatKind::Boolean;
    }
    f.format.formatStr = spec.trimmed();
    expr->truncate(at);
    return f;
}

bool isZero(const Value &v)
{
    double d = 0;
    // Numbers equal to 0 and texts that parse to 0, such as 0.00, count; null and empty text do
    // not.
    if (v.type == Value::Type::Number)
        return v.number == 0;
    if (v.type == Value::Type::Text && !v.text.isEmpty() && fmt::parseNumber(v.text, &d))
        return d == 0;
    return false;
}

} // namespace

MemoText MemoText::compile(const QString &text, bool allowExpressions)
{
    MemoText m;
    // Consecutive literals merge into one piece, so evaluate can return a lone literal at once.
    auto addLiteral = [&m](const QString &s) {
        if (s.isEmpty())
            return;
        if (!m.m_pieces.empty() && !m.m_pieces.back().expr)
            m.m_pieces.back().literal += s;
        else
            m.m_pieces.push_back(Piece{s, nullptr, {}});
    };
    // With expressions off, brackets are plain text and the whole text is one literal.
    if (!allowExpressions) {
        addLiteral(text);
        return m;
    }
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), pos);
        if (open < 0) {
            addLiteral(text.mid(pos));
            break;
        }
        addLiteral(text.mid(pos, open - pos));
        const qsizetype close = closingBracket(text, open);
        // A '[' with no matching ']' keeps it and everything after it as literal text.
        if (close < 0) {
            addLiteral(text.mid(open));
            break;
        }
        QString inner = text.mid(open + 1, close - open - 1);
        Piece piece;
        piece.inlineFormat = splitInlineFormat(&inner);
        try {
            piece.expr = parseExpression(inner);
            m.m_pieces.push_back(std::move(piece));
            m.m_constant = false;
        } catch (const Error &e) {
            // A bracket that fails to parse stays in the output as its literal text, and the
            // error, quoting the bracket's content, is recorded in m_problems.
            m.m_problems.append(QStringLiteral("[%1]：%2").arg(inner, e.message()));
            addLiteral(text.mid(open, close - open + 1));
        }
        pos = close + 1;
    }
    return m;
}

bool MemoText::mentions(const QString &name) const
{
    for (const Piece &p : m_pieces)
        if (p.expr && p.expr->mentions(name))
            return true;
    return false;
}

QString MemoText::evaluate(EvalContext &ctx, const DisplayFormat &format, bool hideZeros) const
{
    if (m_pieces.size() == 1 && !m_pieces[0].expr)
        return m_pieces[0].literal;
    QString out;
    for (const Piece &p : m_pieces) {
        if (!p.expr) {
            out += p.literal;
            continue;
        }
        const Value v = p.expr->eval(ctx);
        if (hideZeros && isZero(v))
            continue;
        // An inline format replaces the memo's format for this piece but takes the memo's locale.
        if (p.inlineFormat.present) {
            DisplayFormat inlineFormat = p.inlineFormat.format;
            inlineFormat.localeName = format.localeName;
            out += formatValue(v, inlineFormat);
        } else {
            out += formatValue(v, format);
        }
        // Checked after each piece, so the output stops at kMaxTextLength.
        if (out.size() > kMaxTextLength)
            throw LimitError(QStringLiteral("文字超过 %1 个字符。").arg(kMaxTextLength));
    }
    return out;
}

// ---------------------------------------------------------------- formats

namespace {

QString groupDigits(const QString &digits, const QString &sep)
{
    // Inserts the separator every three digits from the right: 1234567 gives 1,234,567 and 123456
    // gives 123,456; callers add any sign.
    if (sep.isEmpty() || digits.size() <= 3)
        return digits;
    QString out;
    const qsizetype lead = digits.size() % 3;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (i - lead) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

// |value| rounded to `decimals`, as integer and fraction digit texts. A
// double has no digits worth printing past the thirtieth place.
void splitFixed(double value, int decimals, QString *integer, QString *fraction)
{
    // Rounds with fmt::round first, then prints in fixed notation so no exponent appears; the sign
    // is dropped and left to the caller.
    decimals = std::clamp(decimals, 0, 30);
    const QString text = QString::number(std::fabs(fmt::round(value, decimals)), 'f', decimals);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    *integer = dot < 0 ? text : text.left(dot);
    *fraction = dot < 0 ? QString() : text.mid(dot + 1);
}

QStringList splitSections(const QString &picture)
{
    QStringList sections;
    QString current;
    QChar quote;
    // A ';' outside quotes splits the positive and negative sections; the quotes stay in the
    // sections for the later parse.
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    return sections;
}

} // namespace

QString formatPicture(double value, const QString &picture, const QString &decimalSep, const QString &thousandSep)
{
    const QStringList sections = splitSections(picture);
    QString section = sections.value(0);
    bool writeMinus = value < 0;
    // A second, non-empty section prints negatives without a minus: with 0.00;(0.00), -3 prints as
    // (3.00).
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        writeMinus = false;
    }

    // Prefix literals, the digit pattern, suffix literals.
    QString prefix, suffix;
    int intZeros = 0, decZeros = 0, decHashes = 0;
    bool thousands = false, seenDot = false, seenDigits = false, pastDigits = false;
    QChar quote;
    // Quoted text goes to the prefix before the digits or the suffix after them; once the digit
    // run has begun, commas and dots belong to it until any other character ends it.
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenDigits ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            if (seenDigits)
                pastDigits = true;
            continue;
        }
        const bool digitChar = c == QLatin1Char('0') || c == QLatin1Char('#') ||
                               (seenDigits && !pastDigits && (c == QLatin1Char(',') || c == QLatin1Char('.'))) ||
                               (!seenDigits && c == QLatin1Char('.')) ||
                               // ",0.00": grouping written before the digits
                               (!seenDigits && c == QLatin1Char(',') && i + 1 < section.size() &&
                                (section[i + 1] == QLatin1Char('0') || section[i + 1] == QLatin1Char('#')));
        if (digitChar && !pastDigits) {
            seenDigits = true;
            if (c == QLatin1Char('.'))
                seenDot = true;
            else if (c == QLatin1Char(','))
                thousands = thousands || !seenDot;
            else if (!seenDot)
                intZeros += c == QLatin1Char('0');
            else if (c == QLatin1Char('0'))
                decZeros += 1;
            else
                decHashes += 1;
            continue;
        }
        if (seenDigits) {
            pastDigits = true;
            suffix += c;
        } else {
            prefix += c;
        }
    }
    if (!seenDigits)
        return section; // a picture without digits prints as it stands

    QString integer, fraction;
    // For #,##0.0# and 1234.5: two places give 1234 and 50, the optional trailing zero is dropped
    // to 5, grouping gives 1,234, so the output is 1,234.5.
    splitFixed(value, decZeros + decHashes, &integer, &fraction);
    while (fraction.size() > decZeros && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // With no '0' in the integer part a zero integer is left out, so #.## prints 0.5 as .5.
    if (integer == QLatin1String("0") && intZeros == 0)
        integer.clear();
    while (integer.size() < intZeros)
        integer.prepend(QLatin1Char('0'));
    if (thousands)
        integer = groupDigits(integer, thousandSep);
    QString out = integer;
    if (!fraction.isEmpty())
        out += decimalSep + fraction;
    // A value that rounds to nothing at all, like 0 with #.##, prints as 0.
    if (out.isEmpty())
        out = QStringLiteral("0");
    // No minus when the rounded value is zero: -0.004 with 0.00 prints 0.00.
    const bool allZero = fmt::round(value, decZeros + decHashes) == 0;
    return (writeMinus && !allZero ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

QString formatPercent(double value, const QString &spec, const QString &decimalSep, const QString &thousandSep,
                      const QString &localeName)
{
    // %[-][width][.precision]type
    qsizetype i = 1;
    bool leftAlign = false;
    if (i < spec.size() && spec[i] == QLatin1Char('-')) {
        leftAlign = true;
        ++i;
    }
    // Widths and precisions past these print nothing more readable.
    constexpr int kMaxWidth = 1000;
    constexpr int kMaxPrecision = 30;
    int width = 0;
    while (i < spec.size() && spec[i].isDigit())
        width = std::min(kMaxWidth, width * 10 + spec[i++].digitValue());
    int precision = -1;
    if (i < spec.size() && (spec[i] == QLatin1Char('.') || spec[i] == QLatin1Char(','))) {
        ++i;
        precision = 0;
        while (i < spec.size() && spec[i].isDigit())
            precision = std::min(kMaxPrecision, precision * 10 + spec[i++].digitValue());
    }
    const QChar type = i < spec.size() ? spec[i].toLower() : QLatin1Char('g');
    const QString rest = i + 1 < spec.size() ? spec.mid(i + 1) : QString();
    QString out;
    // The sign comes from the rounded value, so -0.001 with %.2f prints 0.00 without a minus.
    const bool negative = fmt::round(value, precision < 0 ? 2 : precision) < 0;
    QString integer, fraction;
    switch (type.unicode()) {
    case 'f':
    case 'n':
    case 'm': {
        // f, n and m print fixed decimals, two by default; n and m also group the integer digits.
        const int decimals = precision < 0 ? 2 : precision;
        splitFixed(value, decimals, &integer, &fraction);
        if (type != QLatin1Char('f'))
            integer = groupDigits(integer, thousandSep);
        out = integer + (fraction.isEmpty() ? QString() : decimalSep + fraction);
        // For m with a template locale other than zh_CN, that locale's currency format replaces
        // the whole result, with no-break spaces turned into plain spaces.
        if (type == QLatin1Char('m') && !localeName.isEmpty() && localeName != QLatin1String("zh_CN")) {
            // The currency as the template's country writes it.
            const QLocale locale(localeName);
            out = locale.toCurrencyString(fmt::round(value, decimals), locale.currencySymbol(), decimals);
            out.replace(QChar(0xA0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
            break;
        }
        if (type == QLatin1Char('m'))
            out.prepend(QChar(0x00A5)); // the yuan sign
        if (negative)
            out.prepend(QLatin1Char('-'));
        break;
    }
    case 'd': {
        qint64 whole = 0;
        // Values outside the 64-bit range print in general form.
        if (!wholeNumber(value, &whole)) {
            out = fmt::general(value);
            break;
        }
        out = QString::number(whole);
        if (precision > 0) {
            const bool neg = out.startsWith(QLatin1Char('-'));
            if (neg)
                out.remove(0, 1);
            // The precision pads the digits with zeros after the sign: %.5d of -42 gives -00042.
            while (out.size() < precision)
                out.prepend(QLatin1Char('0'));
            if (neg)
                out.prepend(QLatin1Char('-'));
        }
        break;
    }
    case 'e':
        // Scientific form, fifteen places by default.
        out = QString::number(value, 'E', precision < 0 ? 15 : precision);
        out.replace(QLatin1Char('.'), decimalSep);
        break;
    default:
        out = fmt::general(value);
        out.replace(QLatin1Char('.'), decimalSep);
        break;
    }
    while (out.size() < width)
        out = leftAlign ? out + QLatin1Char(' ') : QLatin1Char(' ') + out;
    return out + rest;
}

QString qtDateFormat(const QString &delphi)
{
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype n = 0;
        // Counts a run of the same letter in either case, so 'Yyyy' is a run of four.
        while (i + n < delphi.size() && delphi[i + n].toLower() == c)
            ++n;
        return n;
    };
    while (i < delphi.size()) {
        const QChar c = delphi[i];
        const QChar l = c.toLower();
        // Quoted text is re-quoted for Qt with inner single quotes doubled; an unclosed quote runs
        // to the end.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = delphi.indexOf(c, i + 1);
            const QString lit = delphi.mid(i + 1, (end < 0 ? delphi.size() : end) - i - 1);
            out += QLatin1Char('\'') + QString(lit).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
            i = end < 0 ? delphi.size() : end + 1;
            continue;
        }
        if (delphi.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("AP");
            i += 5;
            continue;
        }
        const qsizetype n = run(l);
        switch (l.unicode()) {
        case 'y': out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
        case 'm':
            // An m run of one or two right after an hour run means minutes, so hh:mm becomes
            // HH:mm; elsewhere m means month, so yyyy-mm-dd becomes yyyy-MM-dd. Runs of y up to
            // two give yy, longer ones yyyy.
            if (afterHour && n <= 2)
                out += n == 1 ? QStringLiteral("m") : QStringLiteral("mm");
            else
                out += QString(std::min<qsizetype>(n, 4), QLatin1Char('M'));
            break;
        case 'd': out += QString(std::min<qsizetype>(n, 4), QLatin1Char('d')); break;
        case 'h': out += n == 1 ? QStringLiteral("H") : QStringLiteral("HH"); break;
        case 'n': out += n == 1 ? QStringLiteral("m") : QStringLiteral("mm"); break;
        case 's': out += n == 1 ? QStringLiteral("s") : QStringLiteral("ss"); break;
        case 'z': out += QStringLiteral("zzz"); break;
        default:
            // Other ASCII letters are quoted so Qt prints them as they stand.
            if (c.isLetter() && c.unicode() < 128)
                out += QLatin1Char('\'') + QString(n, c) + QLatin1Char('\'');
            else
                out += QString(n, c);
            break;
        }
        // Characters other than ASCII letters, such as ':', do not reset afterHour, which lets
        // 'hh:mm' carry it across the colon.
        if (l.isLetter() && l.unicode() < 128)
            afterHour = l == QLatin1Char('h');
        i += n;
    }
    return out;
}

QString formatValue(const Value &value, const DisplayFormat &format)
{
    // Null prints empty whatever the format.
    if (value.isNull())
        return QString();
    switch (format.kind) {
    case FormatKind::Text:
        return value.toText();
    case FormatKind::Numeric: {
        double d = 0;
        // A numeric format needs a non-empty format string and a value readable as a number;
        // otherwise the plain text is printed.
        if (format.formatStr.isEmpty() || value.type == Value::Type::DateTime || !value.toNumber(&d))
            return value.toText();
        // "%2.2n", or with text around it: "R$ %2.2n", "%2.2f kg".
        static const QRegularExpression printf(QStringLiteral("%-?\\d*(?:[.,]\\d+)?[fFnNmMdDeEgG]"));
        const auto m = printf.match(format.formatStr);
        // A printf-style spec found anywhere is formatted by formatPercent and the text around it
        // kept: R$ %2.2n with 1234.5 gives R$ 1,234.50 when the separators are '.' and ','.
        if (m.hasMatch())
            return format.formatStr.left(m.capturedStart()) +
                   formatPercent(d, m.captured(), format.decimalSeparator, format.thousandSeparator, format.localeName) +
                   format.formatStr.mid(m.capturedEnd());
        return formatPicture(d, format.formatStr, format.decimalSeparator, format.thousandSeparator);
    }
    case FormatKind::DateTime: {
        QDateTime m;
        if (format.formatStr.isEmpty() || !value.toMoment(&m))
            return value.toText();
        // The C locale keeps month and day names the same on every system.
        return QLocale::c().toString(m, qtDateFormat(format.formatStr));
    }
    case FormatKind::Boolean: {
        const QStringList parts = format.formatStr.split(QLatin1Char(','));
        if (parts.size() != 2)
            return value.toText();
        // The text before the comma is for false and after it for true: No,Yes prints Yes for
        // true.
        return value.asBool() ? parts[1] : parts[0];
    }
    }
    return value.toText();
}

} // namespace mz::report
