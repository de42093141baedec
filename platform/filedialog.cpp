/*
 * Runs a file dialog and remembers its outcome. Execute gets a choice from the interceptor or the
 * toolkit's dialog and passes it to accept, which completes and checks the path before storing it.
 * Prepare feeds the stored path and filter back in, so the next dialog starts where the last one
 * ended.
 */
#include "filedialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

FileDialogInterceptor& interceptor()
{
    static FileDialogInterceptor installed;
    return installed;
}

std::optional<FileDialogChoice> runToolkitDialog(const TFileDialog& settings)
{
    QWidget* owner = QApplication::activeWindow();
    if (!owner)
        owner = qobject_cast<QWidget*>(settings.parent());
    QFileDialog dialog(owner);
    settings.Prepare(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    // Turns the 0-based position into the 1-based FilterIndex; an entry not found gives -1 + 1 =
    // 0, which accept takes as "keep the old index".
    return FileDialogChoice{chosen.first(), int(settings.nameFilters().indexOf(dialog.selectedNameFilter())) + 1};
}

}  // namespace

void SetFileDialogInterceptor(FileDialogInterceptor installed)
{
    interceptor() = std::move(installed);
}

TFileDialog::TFileDialog(QObject* owner, Mode mode) : QObject(owner), m_mode(mode) {}

QStringList TFileDialog::nameFilters() const
{
    // The toolkit takes the patterns from the parentheses at the end of each
    // entry, separated by blanks.
    QStringList entries;
    const QStringList parts = Filter.split(u'|');
    // Only whole pairs count: "Text|*.txt|All" gives one entry, and an empty Filter gives none.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString& pattern = parts[i + 1];
        const QString shown = QStringLiteral("(%1)").arg(pattern);
        // A pattern already in the description is not shown twice: "Text (*.txt;*.csv)" with
        // "*.txt;*.csv" is cut to "Text " and becomes "Text (*.txt *.csv)".
        if (description.endsWith(shown))
            description.chop(shown.size());
        else
            description += u' ';
        entries << description + QStringLiteral("(%1)").arg(QString(pattern).replace(u';', u' '));
    }
    return entries;
}

void TFileDialog::Prepare(QFileDialog& dialog) const
{
    // The toolkit's own dialog: its name filters match without regard to case.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // One file, which need not exist (opening it then fails with its message).
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setSizeGripEnabled(true);
    if (!Title.isEmpty())
        dialog.setWindowTitle(Title);
    dialog.setDefaultSuffix(DefaultExt);
    const QStringList filters = nameFilters();
    dialog.setNameFilters(filters);
    // An index outside the list leaves the toolkit's own selection.
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    if (!InitialDir.isEmpty())
        dialog.setDirectory(InitialDir);
    // Comes after InitialDir so that the folder of the remembered file wins over it.
    if (!FileName.isEmpty()) {
        const QFileInfo proposed(FileName);
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
}

bool TFileDialog::Execute()
{
    const std::optional<FileDialogChoice> choice = interceptor() ? interceptor()(*this) : runToolkitDialog(*this);
    return choice && accept(choice->path, choice->filterIndex);
}

bool TFileDialog::accept(QString path, int filterIndex)
{
    if (path.isEmpty())
        return false;
    // Looks at the file name alone, so a dot in a folder does not count. With "txt", "jan" becomes
    // "jan.txt" while "jan.old" stays. An interceptor's path has not been through the toolkit's
    // default suffix, so it is completed here.
    if (!DefaultExt.isEmpty() && !QFileInfo(path).fileName().contains(u'.'))
        path += u'.' + DefaultExt;
    // Made absolute before the length check, because the limit applies to the full path: 259
    // characters pass, 260 do not.
    path = QFileInfo(path).absoluteFilePath();
    // A path that does not fit the name buffer ends the dialog as if cancelled.
    if (path.size() >= PathLimit)
        return false;
    // Members change only after the last check, so a refused path leaves the earlier choice
    // intact.
    FileName = path;
    if (filterIndex >= 1)
        FilterIndex = filterIndex;
    return true;
}
