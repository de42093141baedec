// The statement-file dialogs. Each remembers the path and file-type entry last
// chosen in it; Execute returns true only when the user chose a file. Tests
// install an interceptor that answers in the user's place, so no modal loop
// has to be driven.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QFileDialog;

class TFileDialog : public QObject {
    Q_OBJECT
public:
    enum class Mode { Open, Save };
    TFileDialog(QObject* owner, Mode mode);

    // A path of this many characters or more does not fit the name buffer.
    static constexpr qsizetype PathLimit = 260;

    QString DefaultExt;   // appended, after a dot, to a name without one; a
                          // file there with it in another case is taken instead
    QString Filter;       // "Description|pattern|Description|pattern"
    int FilterIndex = 1;  // 1-based
    QString FileName;     // full path last chosen
    QString Title;        // empty: the toolkit's title for opening or saving
    QString InitialDir;   // empty: the folder of FileName, else the toolkit's

    // Shows the dialog modally. On a choice FileName and FilterIndex take the
    // chosen path and entry and the result is true; otherwise nothing changes.
    bool Execute();

    Mode DialogMode() const { return m_mode; }

    // The file-type entries of Filter as the toolkit lists them:
    // "Description (pattern)".
    QStringList NameFilters() const;

    // Gives the toolkit's dialog this dialog's settings and memory.
    void Prepare(QFileDialog& dialog) const;

private:
    bool accept(QString path, int filterIndex);
    // The path with the default extension, or the one existing file whose
    // name differs from it only in the extension's case.
    QString withExistingExtensionCase(const QString& path) const;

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

// What the user did in a dialog: a path as typed or picked and the file-type
// entry (1-based) selected, or nothing for Cancel and closing.
struct FileDialogChoice {
    QString path;
    int filterIndex = 1;
};
using FileDialogInterceptor = std::function<std::optional<FileDialogChoice>(const TFileDialog& dialog)>;
void SetFileDialogInterceptor(FileDialogInterceptor interceptor);
