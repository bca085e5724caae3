#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace platform::report {

// Expressions inside memo texts: "[ysje]", "[frDBDataSet1.ysje]", "[SUM(ysje):#,##0.00]", "[PAGE#]",
// "[fwzj + znj]". See docs/report-format.md.

enum class Builtin { Page, TotalPages, Date, Time, Line };
enum class Aggregate { Sum, Count, Avg, Min, Max };

struct Expr
{
    enum class Kind { Literal, Name, Field, Builtin, Aggregate, Negate, Binary };
    Kind kind = Kind::Literal;
    QVariant value; // literal
    QString name; // name; dataset of a field
    QString field; // field
    Builtin builtin = Builtin::Page;
    Aggregate aggregate = Aggregate::Sum;
    QChar op; // binary: + - * /
    std::shared_ptr<const Expr> left; // operand; the aggregate's argument (none for COUNT())
    std::shared_ptr<const Expr> right;
    QString key; // aggregate: its canonical text, e.g. "SUM(ysje)", by which aggregates are told apart
};
using ExprPtr = std::shared_ptr<const Expr>;

// What an expression reads. Each call raises AppError for what it cannot resolve.
class EvalContext
{
public:
    virtual ~EvalContext() = default;
    virtual QVariant name(const QString &name) = 0;
    virtual QVariant field(const QString &dataset, const QString &field) = 0;
    virtual QVariant builtin(Builtin which) = 0;
    virtual QVariant aggregate(const Expr &aggregate) = 0;
};

// Templates come from anywhere: an expression nested deeper than this (brackets, signs, a function call) or
// with more operands than this is refused.
constexpr int maxExpressionDepth = 100;
constexpr int maxExpressionTerms = 1000;
// Joined texts grow with every operand: a join longer than this stops the preparation.
constexpr qsizetype maxExpressionTextLength = 1024 * 1024;

// Raises AppError with the reason when the text is not an expression or exceeds the limits above.
ExprPtr parseExpression(const QString &text);
// The expression written out in one canonical form: "(fwzj+znj)", "SUM(ysje)".
QString canonicalText(const Expr &expr);
QVariant evaluate(const Expr &expr, EvalContext &context);
// Appends the aggregates used in the expression.
void collectAggregates(const ExprPtr &expr, QList<ExprPtr> &out);

// A memo text split into literal pieces and bracketed expressions. "[[" stands for a literal "[".
struct TextPart
{
    QString literal;
    ExprPtr expr; // null for a literal piece
    QString format; // after the first ':' of the brackets
    bool hasFormat = false;
};
QList<TextPart> parseText(const QString &text);

// A value as a number: NULL and blank text as 0; raises AppError for text that is not a number.
double toNumber(const QVariant &value);
bool isNumeric(const QVariant &value);

} // namespace platform::report
