#include "filedialog.h"

TFileDialog::TFileDialog(QObject* owner, Mode mode) : QObject(owner), m_mode(mode) {}

bool TFileDialog::Execute()
{
    // Filled in with the statement files.
    return false;
}
