/*
 * Turns memo-text expressions into immutable Expr trees and evaluates them. parseText cuts a memo
 * text into literal pieces and bracketed parts, splits a display format off at the first top-level
 * ':' and passes the rest to parseExpression. Its recursive-descent Parser keeps one token of
 * lookahead and builds the tree with unary signs binding tightest, then * and /, then + and -.
 * canonicalText writes a tree back in one normalised form, which also serves as each aggregate's
 * key. evaluate walks a tree and asks an EvalContext for names, fields, built-ins and aggregate
 * values.
 */
#include "platform/report/Expression.h"

#include "platform/base/Error.h"
#include "platform/base/FloatText.h"
#include "platform/report/Format.h"

namespace platform::report {

namespace {

// One lexed token; number is filled only for Number, and text holds the unquoted content for
// String and quoted Ident tokens.
struct Token
{
    enum class Kind { End, Number, String, Ident, Symbol };
    Kind kind = Kind::End;
    QString text;
    double number = 0;
};

// The start of a long text, for messages.
QString excerpt(const QString &text)
{
    // Error messages quote at most 80 characters of the text, followed by an ellipsis.
    constexpr int shown = 80;
    return text.size() <= shown ? text : text.left(shown) + QStringLiteral("…");
}

bool identStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool identPart(QChar c)
{
    // '#' may continue a name so that PAGE# and LINE# lex as single identifiers; it cannot start
    // one.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

class Parser
{
public:
    explicit Parser(const QString &text)
        : m_text(text)
    {
        // Primes the lookahead, so m_token always holds the next unconsumed token; a lexing error
        // in the first token already throws here.
        advance();
    }

    ExprPtr parseAll()
    {
        // Empty or all-blank text is refused here rather than reported as a missing operand.
        if (m_token.kind == Token::Kind::End)
            fail(QStringLiteral("缺少表达式"));
        ExprPtr e = parseSum();
        // Anything left after a complete sum, such as "a b", is refused and quoted from where the
        // leftover token starts.
        if (m_token.kind != Token::Kind::End)
            fail(QStringLiteral("多余的内容 \"%1\"").arg(excerpt(m_text.mid(m_tokenStart))));
        return e;
    }

private:
    [[noreturn]] void fail(const QString &reason) const
    {
        // Every parse error is an AppError that quotes the start of the whole expression before
        // the specific reason.
        throw AppError(QStringLiteral("表达式 \"%1\" 有误: %2").arg(excerpt(m_text), reason));
    }

    void advance()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
        m_tokenStart = m_pos;
        m_token = Token();
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text.at(m_pos);
        // A '.' starts a number only when a digit follows, so ".5" is a number while the '.' in
        // "ds.field" becomes a symbol.
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1).isDigit())) {
            int end = m_pos;
            while (end < m_text.size() && (m_text.at(end).isDigit() || m_text.at(end) == QLatin1Char('.')))
                ++end;
            bool ok = false;
            m_token.kind = Token::Kind::Number;
            m_token.text = m_text.mid(m_pos, end - m_pos);
            m_token.number = m_token.text.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("数值 \"%1\" 不正确").arg(m_token.text));
            m_pos = end;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // 'text' is a string, "name" a quoted name; a doubled quote stands for itself
            m_token.kind = c == QLatin1Char('\'') ? Token::Kind::String : Token::Kind::Ident;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    fail(QStringLiteral("引号未结束"));
                const QChar ch = m_text.at(m_pos++);
                // A doubled quote stays inside the token: 'it''s' yields the text it's. A lone
                // quote ends the token.
                if (ch == c) {
                    if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
                        m_token.text += c;
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                m_token.text += ch;
            }
            // An empty string literal '' is allowed, but an empty quoted name "" is not.
            if (m_token.kind == Token::Kind::Ident && m_token.text.isEmpty())
                fail(QStringLiteral("名称为空"));
        } else if (identStart(c)) {
            int end = m_pos;
            while (end < m_text.size() && identPart(m_text.at(end)))
                ++end;
            m_token.kind = Token::Kind::Ident;
            m_token.text = m_text.mid(m_pos, end - m_pos);
            m_pos = end;
        } else if (QStringLiteral("+-*/(),.").contains(c)) {
            m_token.kind = Token::Kind::Symbol;
            m_token.text = c;
            ++m_pos;
        } else {
            fail(QStringLiteral("无法识别的字符 \"%1\"").arg(c));
        }
    }

    // Checks the kind as well as the text, so a string literal '+' is never taken for an operator.
    bool isSymbol(char c) const { return m_token.kind == Token::Kind::Symbol && m_token.text == QLatin1Char(c); }

    void expect(char c)
    {
        if (!isSymbol(c))
            fail(QStringLiteral("缺少 \"%1\"").arg(QLatin1Char(c)));
        advance();
    }

    ExprPtr parseSum()
    {
        ExprPtr left = parseProduct();
        // The loop makes + and - left-associative: "a-b-c" builds ((a-b)-c).
        while (isSymbol('+') || isSymbol('-')) {
            const QChar op = m_token.text.at(0);
            advance();
            left = binary(op, left, parseProduct());
        }
        return left;
    }

    ExprPtr parseProduct()
    {
        ExprPtr left = parseUnary();
        // Same loop one level down, so "a+b*c" groups as a+(b*c).
        while (isSymbol('*') || isSymbol('/')) {
            const QChar op = m_token.text.at(0);
            advance();
            left = binary(op, left, parseUnary());
        }
        return left;
    }

    // Counts one level of nesting for as long as it lives.
    class Nested
    {
    public:
        explicit Nested(Parser &parser)
            : m_parser(parser)
        {
            // The counter rises before the check, so the nesting level that would exceed
            // maxExpressionDepth throws.
            if (++m_parser.m_depth > maxExpressionDepth)
                m_parser.fail(QStringLiteral("嵌套超过 %1 层").arg(maxExpressionDepth));
        }
        ~Nested() { --m_parser.m_depth; }
        Nested(const Nested &) = delete;
        Nested &operator=(const Nested &) = delete;

    private:
        Parser &m_parser;
    };

    ExprPtr parseUnary()
    {
        // Each sign counts as a nesting level, so long runs like "----x" are bounded like
        // brackets. A unary plus leaves no node.
        if (isSymbol('-')) {
            const Nested nested(*this);
            advance();
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Kind::Negate;
            e->left = parseUnary();
            return e;
        }
        if (isSymbol('+')) {
            const Nested nested(*this);
            advance();
            return parseUnary();
        }
        return parsePrimary();
    }

    ExprPtr parsePrimary()
    {
        // Counts every operand parsed, including those inside brackets and aggregate arguments, so
        // the total size is bounded by maxExpressionTerms.
        if (++m_terms > maxExpressionTerms)
            fail(QStringLiteral("超过 %1 项").arg(maxExpressionTerms));
        auto e = std::make_shared<Expr>();
        switch (m_token.kind) {
        case Token::Kind::End:
            fail(QStringLiteral("缺少运算对象"));
        case Token::Kind::Number:
            e->kind = Expr::Kind::Literal;
            e->value = m_token.number;
            advance();
            return e;
        case Token::Kind::String:
            e->kind = Expr::Kind::Literal;
            e->value = m_token.text;
            advance();
            return e;
        case Token::Kind::Symbol:
            if (isSymbol('(')) {
                const Nested nested(*this);
                advance();
                ExprPtr inner = parseSum();
                expect(')');
                // Brackets leave no node of their own; canonicalText brackets every binary node
                // again when it writes the tree out.
                return inner;
            }
            fail(QStringLiteral("缺少运算对象"));
        case Token::Kind::Ident:
            break;
        }

        const QString name = m_token.text;
        // The token text has lost its quotes, so the source character decides. A quoted name is
        // never a call or a built-in: "PAGE#" in double quotes reads a name called PAGE#.
        const bool quoted = m_text.at(m_tokenStart) == QLatin1Char('"');
        advance();
        if (isSymbol('(') && !quoted)
            return parseCall(name);
        // "name.field" becomes a Field. The part after the dot may itself be a quoted name.
        if (isSymbol('.')) {
            advance();
            if (m_token.kind != Token::Kind::Ident)
                fail(QStringLiteral("\"%1.\" 后缺少字段名").arg(name));
            e->kind = Expr::Kind::Field;
            e->name = name;
            e->field = m_token.text;
            advance();
            return e;
        }
        static const struct
        {
            const char *name;
            Builtin builtin;
        } builtins[] = {{"PAGE#", Builtin::Page}, {"TOTALPAGES", Builtin::TotalPages}, {"DATE", Builtin::Date},
            {"TIME", Builtin::Time}, {"LINE#", Builtin::Line}};
        if (!quoted) {
            for (const auto &b : builtins) {
                // Built-in names match in any letter case; when none matches, the identifier
                // becomes a plain Name.
                if (name.compare(QLatin1String(b.name), Qt::CaseInsensitive) == 0) {
                    e->kind = Expr::Kind::Builtin;
                    e->builtin = b.builtin;
                    return e;
                }
            }
        }
        e->kind = Expr::Kind::Name;
        e->name = name;
        return e;
    }

    ExprPtr parseCall(const QString &function)
    {
        const Nested nested(*this);
        static const struct
        {
            const char *name;
            Aggregate aggregate;
        } functions[] = {{"SUM", Aggregate::Sum}, {"COUNT", Aggregate::Count}, {"AVG", Aggregate::Avg},
            {"MIN", Aggregate::Min}, {"MAX", Aggregate::Max}};
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Kind::Aggregate;
        bool known = false;
        for (const auto &f : functions) {
            if (function.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
                e->aggregate = f.aggregate;
                // key holds the bare function name only so that the "missing argument" message
                // below can name it; it is replaced by the canonical text at the end.
                e->key = QLatin1String(f.name);
                known = true;
            }
        }
        if (!known)
            fail(QStringLiteral("未知的函数 %1").arg(function));
        // Consumes the '(' that the caller saw after the name.
        advance(); // (
        if (isSymbol(')')) {
            // Only COUNT may be written with empty brackets; its left stays null.
            if (e->aggregate != Aggregate::Count)
                fail(QStringLiteral("%1 缺少参数").arg(e->key));
        } else {
            // The flag is set while the argument is parsed, so SUM(MAX(x)) is refused.
            if (m_inAggregate)
                fail(QStringLiteral("聚合函数不能嵌套"));
            m_inAggregate = true;
            e->left = parseSum();
            m_inAggregate = false;
        }
        expect(')');
        // Gives the aggregate its final key. "sum( YSJE )" and "SUM(ysje)" both get the key
        // SUM(ysje) and therefore count as the same aggregate.
        e->key = canonicalText(*e);
        return e;
    }

    static ExprPtr binary(QChar op, const ExprPtr &left, const ExprPtr &right)
    {
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Kind::Binary;
        e->op = op;
        e->left = left;
        e->right = right;
        return e;
    }

    QString m_text;
    int m_pos = 0;
    // Start of the current token. It is used for the leftover-text message and to tell a quoted
    // name from a bare one.
    int m_tokenStart = 0;
    Token m_token;
    bool m_inAggregate = false;
    int m_depth = 0;
    int m_terms = 0;
};

// Writes one normalised text for a tree. Names are lower-cased, literals are re-quoted and every
// binary node is bracketed, so "A + b*2" becomes (a+(b*2)) and trees of the same shape give the
// same text.
void appendCanonical(const Expr &expr, QString &out)
{
    switch (expr.kind) {
    case Expr::Kind::Literal:
        if (expr.value.typeId() == QMetaType::QString)
            out += QLatin1Char('\'') + expr.value.toString().replace(QLatin1Char('\''), QStringLiteral("''"))
                + QLatin1Char('\'');
        else
            out += FloatToText(expr.value.toDouble());
        return;
    case Expr::Kind::Name:
        out += expr.name.toLower();
        return;
    case Expr::Kind::Field:
        out += expr.name.toLower() + QLatin1Char('.') + expr.field.toLower();
        return;
    case Expr::Kind::Builtin: {
        static const char *const names[] = {"PAGE#", "TOTALPAGES", "DATE", "TIME", "LINE#"};
        // The names are indexed by the enum's value, so they must stay in the order of the Builtin
        // enum; the Aggregate names below follow the same rule.
        out += QLatin1String(names[int(expr.builtin)]);
        return;
    }
    case Expr::Kind::Aggregate: {
        static const char *const names[] = {"SUM", "COUNT", "AVG", "MIN", "MAX"};
        out += QLatin1String(names[int(expr.aggregate)]) + QLatin1Char('(');
        if (expr.left)
            appendCanonical(*expr.left, out);
        out += QLatin1Char(')');
        return;
    }
    case Expr::Kind::Negate:
        out += QLatin1Char('-');
        appendCanonical(*expr.left, out);
        return;
    case Expr::Kind::Binary:
        out += QLatin1Char('(');
        appendCanonical(*expr.left, out);
        out += expr.op;
        appendCanonical(*expr.right, out);
        out += QLatin1Char(')');
        return;
    }
}

// Index of the first ':' outside quotes and parentheses; -1 when none.
int formatSeparator(const QString &inner)
{
    QChar quote;
    int depth = 0;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        // Inside quotes only the matching quote ends them, so ':' and brackets within '...' or
        // "..." are skipped.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(':') && depth == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

ExprPtr parseExpression(const QString &text)
{
    return Parser(text).parseAll();
}

QString canonicalText(const Expr &expr)
{
    QString out;
    appendCanonical(expr, out);
    return out;
}

bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

double toNumber(const QVariant &value)
{
    // Invalid and null values count as 0.
    if (!value.isValid() || value.isNull())
        return 0;
    // A Bool becomes 1 or 0 here; any other type is read through its text.
    if (isNumeric(value) || value.typeId() == QMetaType::Bool)
        return value.toDouble();
    // Surrounding blanks are ignored and blank text counts as 0, but text such as "12abc" throws.
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw AppError(QStringLiteral("不是数值: \"%1\"").arg(text));
    return v;
}

QVariant evaluate(const Expr &expr, EvalContext &context)
{
    switch (expr.kind) {
    case Expr::Kind::Literal:
        return expr.value;
    case Expr::Kind::Name:
        return context.name(expr.name);
    case Expr::Kind::Field:
        return context.field(expr.name, expr.field);
    case Expr::Kind::Builtin:
        return context.builtin(expr.builtin);
    case Expr::Kind::Aggregate:
        return context.aggregate(expr);
    case Expr::Kind::Negate:
        return -toNumber(evaluate(*expr.left, context));
    case Expr::Kind::Binary:
        // Only Binary reaches the operator code below; each other kind returns from the switch.
        break;
    }
    const QVariant a = evaluate(*expr.left, context);
    const QVariant b = evaluate(*expr.right, context);
    const char op = expr.op.toLatin1();
    if (op == '+') {
        // text joins, numbers add
        const bool text
            = (a.typeId() == QMetaType::QString && !a.isNull()) || (b.typeId() == QMetaType::QString && !b.isNull());
        if (text) {
            const QString left = displayText(a);
            const QString right = displayText(b);
            // The length is checked before joining, so a result over the limit is never built.
            if (left.size() + right.size() > maxExpressionTextLength)
                throw AppError(QStringLiteral("表达式的结果超过 %1 个字符: %2")
                                   .arg(maxExpressionTextLength)
                                   .arg(excerpt(canonicalText(expr))));
            return left + right;
        }
        return toNumber(a) + toNumber(b);
    }
    const double x = toNumber(a);
    const double y = toNumber(b);
    if (op == '-')
        return x - y;
    if (op == '*')
        return x * y;
    // The parser builds only + - * and /, so the remaining case is division. A zero divisor throws
    // instead of yielding an infinity.
    if (y == 0)
        throw AppError(QStringLiteral("除数为零: %1").arg(excerpt(canonicalText(expr))));
    return x / y;
}

void collectAggregates(const ExprPtr &expr, QList<ExprPtr> &out)
{
    if (!expr)
        return;
    // The search stops at an aggregate and does not enter its argument. The same aggregate used
    // twice is appended twice; callers tell them apart by key.
    if (expr->kind == Expr::Kind::Aggregate) {
        out.append(expr);
        return;
    }
    collectAggregates(expr->left, out);
    collectAggregates(expr->right, out);
}

QList<TextPart> parseText(const QString &text)
{
    QList<TextPart> parts;
    QString literal;
    // Emits the pending literal only when it is non-empty, so no empty literal parts appear.
    auto flush = [&] {
        if (!literal.isEmpty())
            parts.append(TextPart {literal, nullptr, QString(), false});
        literal.clear();
    };
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // "[[" adds one literal '['. A closing ']' outside brackets has no escape and stays
        // literal as it is.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        int j = i + 1;
        QChar quote;
        // Finds the closing ']' while skipping quoted text, so "['a]b']" encloses the string a]b.
        for (; j < text.size(); ++j) {
            const QChar ch = text.at(j);
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
            } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                quote = ch;
            } else if (ch == QLatin1Char(']')) {
                break;
            }
        }
        if (j >= text.size())
            throw AppError(QStringLiteral("缺少 \"]\": %1").arg(excerpt(text.mid(i))));
        const QString inner = text.mid(i + 1, j - i - 1);
        const int colon = formatSeparator(inner);
        TextPart part;
        // Empty brackets "[]" reach parseExpression as empty text and raise its missing-expression
        // error.
        part.expr = parseExpression(colon < 0 ? inner : inner.left(colon));
        if (colon >= 0) {
            part.hasFormat = true;
            part.format = inner.mid(colon + 1);
            checkFormatLength(part.format);
        }
        // The pending literal is flushed first so the parts keep their order in the text.
        flush();
        parts.append(part);
        i = j + 1;
    }
    flush();
    return parts;
}

} // namespace platform::report
