#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Statements for setting up and checking a test's database. `connection` empty means the default connection.
namespace testsql {

// Runs one statement with its parameters bound in order. On failure it logs the statement and the driver's error
// as a test warning and returns false, so a caller writes QVERIFY(testsql::exec(...)).
bool exec(const QString &sql, const QVariantList &params = {}, const QString &connection = {});

// The first column of the first row; the text "<none>" when the statement fails or returns no row.
QVariant scalar(const QString &sql, const QVariantList &params = {}, const QString &connection = {});

// The first row's columns joined by `separator`, each read the same on either engine: a number in its shortest form
// ("12", "3.5", whatever the column's decimals), a NULL as "NULL"; "<none>" when the statement fails or returns no
// row. For checks that would otherwise build the text with || (which a server writes with the column's decimals).
QString row(
    const QString &sql, const QString &separator, const QVariantList &params = {}, const QString &connection = {});

// An amount (a number or a number's text) in whole cents: sums over several rows compared exactly.
inline qint64 cents(const QVariant &amount)
{
    return qRound64(amount.toDouble() * 100);
}

// Money compared to the last bit: 175.95 must be the double nearest to 175.95, not a neighbour of it.
inline QString exact(double amount)
{
    return QString::number(amount, 'g', 17);
}

} // namespace testsql
