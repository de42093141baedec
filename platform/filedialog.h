// The statement-file dialogs. Each remembers the path and file-type entry last
// chosen in it; Execute returns true only when the user chose a file.
#pragma once

#include <QObject>
#include <QString>

class TFileDialog : public QObject {
    Q_OBJECT
public:
    enum class Mode { Open, Save };
    TFileDialog(QObject* owner, Mode mode);

    QString DefaultExt;
    QString Filter;       // "Description|pattern|Description|pattern"
    int FilterIndex = 1;  // 1-based
    QString FileName;
    QString Title;
    QString InitialDir;

    bool Execute();

    Mode mode() const { return m_mode; }

private:
    Mode m_mode;
};

class TOpenDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* owner) : TFileDialog(owner, Mode::Open) {}
};

class TSaveDialog : public TFileDialog {
    Q_OBJECT
public:
    explicit TSaveDialog(QObject* owner) : TFileDialog(owner, Mode::Save) {}
};
