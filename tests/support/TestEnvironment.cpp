/*
 * Gives each test a temporary root with a data folder and a machine folder, and installs a
 * recording message sink and a fixed clock as the platform's globals while the object lives.
 */
#include "TestEnvironment.h"

#include "platform/base/Paths.h"
#include "platform/messages/Messages.h"

#include <QDir>

TestEnvironment::TestEnvironment()
    : m_messages(std::make_shared<RecordingMessages>())
    , m_clock(std::make_shared<platform::FixedClock>(QDateTime(QDate(2026, 3, 15), QTime(10, 0))))
{
    QDir(m_root.path()).mkpath(QStringLiteral("data"));
    platform::paths::setDataFolder(dataFolder());
    platform::paths::setMachineFolder(m_root.path() + QStringLiteral("/machine"));
    platform::setMessages(m_messages);
    platform::setClock(m_clock);
}

TestEnvironment::~TestEnvironment()
{
    // Clears every global the constructor set, so later code never reaches this object's sink,
    // clock or deleted temporary root.
    platform::setMessages(nullptr);
    platform::setClock(nullptr);
    platform::paths::setDataFolder({});
    platform::paths::setMachineFolder({});
}

QString TestEnvironment::dataFolder() const
{
    return m_root.path() + QStringLiteral("/data/");
}

QString TestEnvironment::machineFolder() const
{
    return platform::paths::machineFolder();
}
