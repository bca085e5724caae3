#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>

namespace platform {

class Dataset;

// One field of a dataset's current row. Reads are NULL-tolerant: NULL reads as "", 0, false or an invalid date.
class Field
{
public:
    Field(Dataset *dataset, int index)
        : m_dataset(dataset)
        , m_index(index)
    { }

    QString FieldName() const;
    int Index() const { return m_index; }
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDate AsDate() const;
    QDateTime AsDateTime() const;

    // Only in the edit and insert states.
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }

private:
    Dataset *m_dataset;
    int m_index;
};

// A query with a snapshot of its result and a current row, which can edit the rows of its base table.
// Statements bind their values as parameters ('?' placeholders, in order).
class Dataset : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit Dataset(QObject *parent = nullptr);
    // A named query with its design-time statement and tag.
    Dataset(const QString &name, const QString &sql, int tag, QObject *parent = nullptr);
    ~Dataset() override;

    // The connection (Qt SQL connection name); the default connection unless set.
    QString ConnectionName() const { return m_connectionName; }
    void SetConnectionName(const QString &name);
    QSqlDatabase Database() const;

    QString Sql() const { return m_sql; }
    // Setting the statement closes the dataset and forgets the parameters.
    void SetSql(const QString &sql);
    QVariantList Params() const { return m_params; }
    void SetParams(const QVariantList &params);
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // The table that Post and Delete write: set, or the first table after FROM in the statement.
    QString TableName() const;
    void SetTableName(const QString &table) { m_tableName = table; }
    // The column that identifies a row; "id" unless set. Without it in the result, rows are found by their
    // original values.
    QString KeyField() const { return m_keyField; }
    void SetKeyField(const QString &field) { m_keyField = field; }

    // Runs after Append has filled the new row with the table's defaults; a caller sets its own values here.
    void SetOnNewRecord(std::function<void(Dataset &)> handler) { m_onNewRecord = std::move(handler); }

    // Runs the statement and takes its whole result. Raises SqlError (with the driver's message) when the
    // statement fails or returns no result set; a statement that returns no rows is never run here.
    void Open();
    void Close();
    // Close and Open, staying on the same row number where the result still has it.
    void Requery();
    // Runs the statement as one that returns no rows. False on any error (see LastError()); the dataset is
    // closed afterwards.
    bool ExecSql();
    QString LastError() const { return m_lastError; }
    int RowsAffected() const { return m_rowsAffected; }

    bool Active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // Navigation. Row numbers start at 0; -1 when there is no row.
    int RecordCount() const { return m_rows.size(); }
    bool IsEmpty() const { return m_rows.isEmpty(); }
    int Row() const { return m_row; }
    void SetRow(int row);
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // Moves to the first row whose field equals value (texts compared without regard to case). False when none.
    bool Locate(const QString &fieldName, const QVariant &value);

    // Fields.
    int FieldCount() const { return m_fieldNames.size(); }
    QStringList FieldNames() const { return m_fieldNames; }
    // -1 when missing; names without regard to case.
    int FieldIndex(const QString &name) const;
    // Raises AppError when the field does not exist or there is no current row to read.
    Field FieldByName(const QString &name);
    Field Fields(int index);
    QVariant Value(int row, int column) const;
    // A column of the current row as it was read, before the changes of a pending edit; null when there is no row.
    QVariant OldValue(int column) const;

    // Editing. Append adds a row at the end (the table's defaults filled in, unset columns left out of the
    // INSERT so the database applies its defaults); Edit changes the current row; Post writes the base table;
    // Cancel puts the row back; Delete removes the current row from the table. Raise SqlError on failure,
    // leaving the dataset in its state.
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return !m_modified.isEmpty(); }

    // Text forms of date values as the data layer writes them ("2010-4-5" becomes "2010-04-05").
    static QVariant NormalizeForWrite(const QVariant &value, bool dateColumn, bool timeColumn);

Q_SIGNALS:
    void stateChanged(platform::Dataset::State state);
    void aboutToReset();
    void reset();
    void currentChanged(int row);
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    // A value of a row changed (edited, or posted and re-read).
    void rowChanged(int row);

private:
    friend class Field;
    struct TableInfo;

    void checkRow(const char *what) const;
    void setState(State state);
    void setValueAt(int column, const QVariant &value);
    void autoPost();
    void moveTo(int row);
    const TableInfo &tableInfo();
    void postInsert();
    void postEdit();
    void rereadRow(const QString &whereSql, const QVariantList &whereParams);
    QString keyWhere(QVariantList &params) const;

    QString m_connectionName;
    QString m_sql;
    QVariantList m_params;
    int m_tag = 0;
    QString m_tableName;
    QString m_keyField = QStringLiteral("id");
    std::function<void(Dataset &)> m_onNewRecord;

    State m_state = State::Inactive;
    QStringList m_fieldNames;
    QVector<QVector<QVariant>> m_rows;
    int m_row = -1;
    bool m_eof = true;
    bool m_bof = true;

    QVector<QVariant> m_original; // the row before Edit
    QVector<bool> m_modifiedMask;
    QList<int> m_modified; // columns set since Edit or Append

    std::unique_ptr<TableInfo> m_tableInfo;
    QString m_lastError;
    int m_rowsAffected = 0;
};

} // namespace platform
