// The embedded engine: SQLite through its C API. Its standard database is the
// file velmora.db in the working folder, created when missing.
#pragma once

#include "engine/engine.h"

class SqliteEngine : public Engine {
public:
    void start() override;
    void shutdown() override;
    bool started() const override { return m_started; }
    std::unique_ptr<Connection> connectStandard() override;

    static constexpr const char* kStandardDatabase = "velmora.db";

private:
    bool m_started = false;
};
