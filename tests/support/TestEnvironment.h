#pragma once

#include "RecordingMessages.h"

#include "platform/base/Clock.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

// A test's own data folder, machine folder, messages and clock; everything is put back on destruction.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;

    QString dataFolder() const; // ends with '/'
    QString machineFolder() const; // ends with '/'
    RecordingMessages &messages() { return *m_messages; }
    platform::FixedClock &clock() { return *m_clock; }

private:
    QTemporaryDir m_root;
    std::shared_ptr<RecordingMessages> m_messages;
    std::shared_ptr<platform::FixedClock> m_clock;
};
