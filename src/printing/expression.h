#pragma once

#include "printing/template.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

// Expressions inside memo texts: "[ds."field"]", "[SUM(<ds."amt">,MD1)]",
// "[IIF(<a."x"> > 0,'有','无')]", system values and display formats.
namespace mz::report {

class ReportData;

struct Value {
    enum class Type : quint8 { Null, Number, Text, DateTime, Bool };
    Type type = Type::Null;
    double number = 0;
    bool boolean = false;
    QString text;
    QDateTime moment;
    bool dateOnly = false;
    bool timeOnly = false;

    static Value fromNumber(double v) { Value r; r.type = Type::Number; r.number = v; return r; }
    static Value fromText(const QString &s) { Value r; r.type = Type::Text; r.text = s; return r; }
    static Value fromBool(bool b) { Value r; r.type = Type::Bool; r.boolean = b; return r; }
    static Value fromMoment(const QDateTime &m, bool dateOnly = false, bool timeOnly = false);
    static Value fromVariant(const QVariant &v);

    bool isNull() const { return type == Type::Null; }
    // The number this value stands for; texts holding a number count.
    bool toNumber(double *out) const;
    double asNumber() const { double d = 0; toNumber(&d); return d; }
    bool asBool() const;
    bool toMoment(QDateTime *out) const;
    // The plain text, without a display format.
    QString toText() const;
};

enum class AggregateKind { Sum, Count, Avg, Min, Max };

struct Node;

// What an expression reads while it is evaluated.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    // The current row's value of a field; `cache` lets the context remember
    // where the field is between calls (it starts at -1).
    virtual Value field(const QString &dataset, const QString &field, int *cacheSlot, const void **cacheData) = 0;
    // Date, Time, Page#, TotalPages#, Line#, template variables. Sets
    // *found to false for an unknown name.
    virtual Value variable(const QString &name, bool *found) = 0;
    virtual Value aggregate(const Node &node) = 0;
};

struct Node {
    enum class Kind { Constant, Field, Name, Negate, Not, Binary, Call, Aggregate, ScriptCall };
    Kind kind = Kind::Constant;
    Value constant;
    QString op;       // Binary: + - * / div mod = <> < > <= >= and or; Call: function name (upper case)
    QString dataset;  // Field
    QString name;     // Field: field name; Name: identifier; Aggregate: band name; ScriptCall: function as written
    AggregateKind aggregate = AggregateKind::Sum;
    std::vector<std::unique_ptr<Node>> args;
    // Levels from here to the deepest leaf, at most kMaxExpressionDepth:
    // evaluating, walking and destroying the tree recurse that deep.
    int depth = 1;
    int aggregateSlot = -1; // given by whoever runs the aggregates
    mutable int cacheSlot = -1;
    mutable const void *cacheData = nullptr;

    Value eval(EvalContext &ctx) const;
    void collectAggregates(std::vector<Node *> &out);
    // Functions the expression calls that only a template script defines.
    void collectScriptCalls(QStringList &out) const;
    bool mentions(const QString &name) const;
};

// Throws mz::Error with a short reason for text that is not an expression,
// LimitError for one nested deeper than kMaxExpressionDepth.
std::unique_ptr<Node> parseExpression(const QString &text);

// The whole part of `value` as a 64-bit integer; false for NaN, infinity
// and values outside the integer's range.
bool wholeNumber(double value, qint64 *out);

// "[expr #n%2,2m]": the part after " #".
struct InlineFormat {
    bool present = false;
    DisplayFormat format;
};

// A memo text split into literal pieces and bracketed expressions.
class MemoText {
public:
    struct Piece {
        QString literal;
        std::unique_ptr<Node> expr; // null for a literal piece
        InlineFormat inlineFormat;
    };

    // With allowExpressions false the text stays literal.
    static MemoText compile(const QString &text, bool allowExpressions);

    bool isConstant() const { return m_constant; }
    bool mentions(const QString &name) const;
    std::vector<Piece> &pieces() { return m_pieces; }
    const std::vector<Piece> &pieces() const { return m_pieces; }
    QStringList problems() const { return m_problems; }

    QString evaluate(EvalContext &ctx, const DisplayFormat &format, bool hideZeros) const;

private:
    std::vector<Piece> m_pieces;
    bool m_constant = true;
    QStringList m_problems;
};

// A value written with a display format; an empty format gives the plain
// text (numbers in their shortest form, dates as yyyy-MM-dd).
QString formatValue(const Value &value, const DisplayFormat &format);
// Delphi-style picture formats: "#,##0.00", "0.0", "0.00元", "#.##".
QString formatPicture(double value, const QString &picture, const QString &decimalSep,
                      const QString &thousandSep);
// printf-style: "%2.2f", "%2.2n", "%2.2m", "%d", "%g".
QString formatPercent(double value, const QString &spec, const QString &decimalSep,
                      const QString &thousandSep, const QString &localeName = QString());
// Delphi date formats ("yyyy-mm-dd", "hh:nn:ss") to Qt's.
QString qtDateFormat(const QString &delphi);

} // namespace mz::report
