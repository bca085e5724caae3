/*
 * Keeps only the argument after the program name, and reads the close-at-once switch from the
 * environment.
 */
#include "report_designer/CommandLine.h"

#include <QtGlobal>

namespace qorvith {

StartOptions parseCommandLine(const QStringList &arguments)
{
    StartOptions options;
    if (arguments.size() > 1) {
        options.hasArgument = true;
        options.templatePath = arguments.at(1);
    }
    return options;
}

bool closeDesignerAtOnce()
{
    // Unset or non-numeric values read as 0, leaving the switch off.
    return qEnvironmentVariableIntValue("QORVITH_CLOSE_DESIGNER") != 0;
}

} // namespace qorvith
