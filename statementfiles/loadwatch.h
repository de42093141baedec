// How a long read of a statement file into the editor lets the user follow
// it and stop it. The program installs a watch that shows progress and takes
// Esc; without one a read is never stopped.
#pragma once

#include <QtGlobal>

class LoadWatch {
public:
    virtual ~LoadWatch() = default;

    // A read begins or ends; they come in pairs.
    virtual void beginLoad() = 0;
    virtual void endLoad() = 0;
    // Asked every few milliseconds of the read: false once the user has asked
    // to stop. done of total tells how far it has come.
    virtual bool keepLoading(qint64 done, qint64 total) = 0;
};

// The watch of the reads from now on; null: none. It outlives its use.
void InstallLoadWatch(LoadWatch* watch);
LoadWatch* CurrentLoadWatch();
