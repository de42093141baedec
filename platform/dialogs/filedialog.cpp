#include "filedialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QWindow>

namespace {

FileDialogInterceptor& interceptor()
{
    static FileDialogInterceptor installed;
    return installed;
}

// Places the dialog, frame included, centred across the monitor of the window
// that owns it, with one third of the spare height above it.
void placeOnMonitor(QFileDialog& dialog, const QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    dialog.adjustSize();
    // The dialog's frame is not known before it is shown; the owner's is the
    // same window manager's.
    const QMargins frame = owner && owner->windowHandle() ? owner->windowHandle()->frameMargins() : QMargins();
    const QSize outer = dialog.size().grownBy(frame);
    const QRect area = screen->availableGeometry();
    dialog.move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 3);
}

std::optional<FileDialogChoice> runToolkitDialog(const TFileDialog& settings)
{
    QWidget* owner = QApplication::activeWindow();
    if (!owner)
        owner = qobject_cast<QWidget*>(settings.parent());
    QFileDialog dialog(owner);
    settings.Prepare(dialog);
    placeOnMonitor(dialog, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return FileDialogChoice{chosen.first(), int(settings.NameFilters().indexOf(dialog.selectedNameFilter())) + 1};
}

}  // namespace

void SetFileDialogInterceptor(FileDialogInterceptor installed)
{
    interceptor() = std::move(installed);
}

TFileDialog::TFileDialog(QObject* owner, Mode mode) : QObject(owner), m_mode(mode) {}

QStringList TFileDialog::NameFilters() const
{
    // The toolkit takes the patterns from the parentheses at the end of each
    // entry, separated by blanks.
    QStringList entries;
    const QStringList parts = Filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString& pattern = parts[i + 1];
        const QString shown = QStringLiteral("(%1)").arg(pattern);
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
    const QStringList filters = NameFilters();
    dialog.setNameFilters(filters);
    if (FilterIndex >= 1 && FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[FilterIndex - 1]);
    if (!InitialDir.isEmpty())
        dialog.setDirectory(InitialDir);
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

QString TFileDialog::withExistingExtensionCase(const QString& path) const
{
    // The default extension comes from a system whose names ignore case: a
    // file whose extension differs only in case is the one meant.
    const QFileInfo named(path);
    const QString suffix = u'.' + DefaultExt;
    if (DefaultExt.isEmpty() || !path.endsWith(suffix) || named.exists() || named.isSymLink())
        return path;
    const QString base = named.fileName().chopped(suffix.size());
    QStringList matches;
    for (const QString& entry : named.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        if (entry.size() == named.fileName().size() && entry.startsWith(base) &&
            entry.endsWith(suffix, Qt::CaseInsensitive))
            matches << entry;
    return matches.size() == 1 ? named.dir().filePath(matches.first()) : path;
}

bool TFileDialog::accept(QString path, int filterIndex)
{
    if (path.isEmpty())
        return false;
    if (!DefaultExt.isEmpty() && !QFileInfo(path).fileName().contains(u'.'))
        path += u'.' + DefaultExt;
    path = withExistingExtensionCase(QFileInfo(path).absoluteFilePath());
    // A path that does not fit the name buffer ends the dialog as if cancelled.
    if (path.size() >= PathLimit)
        return false;
    FileName = path;
    if (filterIndex >= 1)
        FilterIndex = filterIndex;
    return true;
}
