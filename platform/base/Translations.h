#pragma once

class QCoreApplication;
class QLocale;

namespace platform {

// Loads Qt's own Chinese texts (buttons of message boxes, file and print dialogs ...) into the application and makes
// Chinese the program's locale (names of file types, calendars), so that the standard dialogs speak the operators'
// language whatever the machine's language is. Called once at start, after the application object is made. A
// missing translation file leaves Qt's English texts. Stored values never go through the locale: numbers and dates
// are written in the program's own fixed forms.
void InstallQtTranslations(QCoreApplication &app);

// The locale the program speaks: Chinese (China).
QLocale programLocale();

} // namespace platform
