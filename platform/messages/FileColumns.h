#pragma once

#include <QIdentityProxyModel>

namespace platform {

// The file chooser's list in the program's language: Qt's file model writes sizes and dates in the machine's
// locale, which may be English or C. Sizes and dates come from what the model has already read of each file
// (its status), so no file is opened.
class FileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override;
};

} // namespace platform
