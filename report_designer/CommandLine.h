#pragma once

#include <QString>
#include <QStringList>

namespace qorvith {

// What the program was started with: only the first argument counts, and it is the template path as one whole
// (a path with blanks arrives as a single argument).
struct StartOptions
{
    bool hasArgument = false;
    QString templatePath;
};

// From the program's arguments, the program name first (QCoreApplication::arguments()).
StartOptions parseCommandLine(const QStringList &arguments);

// QORVITH_CLOSE_DESIGNER=1: the designer closes as soon as it has opened its template and writes its title
// to standard output (used to check a start from the command line without an operator).
bool closeDesignerAtOnce();

} // namespace qorvith
