#pragma once

class QCoreApplication;

namespace platform {

// Loads Qt's own Chinese texts (buttons of message boxes, file and print dialogs ...) into the application, so
// that the standard dialogs speak the operators' language whatever the machine's language is. Called once at
// start, after the application object is made. A missing translation file leaves Qt's English texts.
void InstallQtTranslations(QCoreApplication &app);

} // namespace platform
