#pragma once

#include <QList>
#include <QString>

// What the dispatcher does with a function number.
enum class FunctionOpens {
    Nothing, // sets the number and the status bar only
    Window, // its window, modal, with the function's caption
    WindowOwnCaption, // its window, modal, keeping the window's own caption
    CloseAll, // quits the program
    HomePage, // brings the home page to the front
};

// One function of the client: the action that runs it and what it opens.
struct FunctionEntry
{
    int Number;
    QString Action; // the action's name
    QString Caption; // the window caption; empty for the few names without one
    QString ActionText; // the action's caption in the main window; empty when the main window has no such action
    QString Shortcut; // portable key sequence text, or empty
    FunctionOpens Opens;

    bool HasAction() const { return !ActionText.isEmpty(); }
    bool NeedsWindow() const { return Opens == FunctionOpens::Window || Opens == FunctionOpens::WindowOwnCaption; }
};

// The name dictionary: action names to function numbers and captions.
class TclassNameChange
{
public:
    // Every function, in ascending number.
    const QList<FunctionEntry> &Entries() const;
    // The function of an action name (exact, case-sensitive), or nullptr.
    const FunctionEntry *Find(const QString &name) const;
    const FunctionEntry *FindNumber(int number) const;

    // The function number of an action name; 0 when the name is unknown.
    int ActionNumber(const QString &name) const;
    // The window caption of an action name; empty when it has none or the name is unknown.
    QString ActionCaption(const QString &name) const;
};

TclassNameChange &GetNameChange();
