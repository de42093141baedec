#include "workstrip.h"

namespace {

constexpr int kMargin = 2;
constexpr int kIndent = 2;

}  // namespace

void TWorkStrip::Show(QWidget* host, const QStringList& forms)
{
    if (!host || forms.isEmpty())
        return;
    if (!m_label || m_label->parentWidget() != host) {
        delete m_label;
        m_label = new QLabel(host);
        m_label->setObjectName(QStringLiteral("WorkStrip"));
        // The colours of a hint: it is a note about the work, not the data.
        m_label->setBackgroundRole(QPalette::ToolTipBase);
        m_label->setForegroundRole(QPalette::ToolTipText);
        m_label->setAutoFillBackground(true);
        m_label->setFrameShape(QFrame::Box);
        m_label->setMargin(kMargin);
        m_label->setIndent(kIndent);
        m_label->setTextFormat(Qt::PlainText);
    }
    const int room = TextRoom(host->width());
    const QFontMetrics metrics = m_label->fontMetrics();
    QString shown;
    for (const QString& form : forms) {
        if (metrics.horizontalAdvance(form) <= room) {
            shown = form;
            break;
        }
    }
    if (shown.isNull())
        shown = metrics.elidedText(forms.last(), Qt::ElideLeft, room);
    m_label->setText(shown);
    const int height = m_label->sizeHint().height();
    m_label->setGeometry(0, qMax(0, host->height() - height), host->width(), height);
    m_label->raise();
    m_label->show();
}

int TWorkStrip::TextRoom(int width) const
{
    const int frame = m_label ? m_label->frameWidth() : 1;
    return qMax(0, width - 2 * (frame + kMargin) - kIndent);
}

void TWorkStrip::Hide()
{
    if (m_label)
        m_label->hide();
}

bool TWorkStrip::Visible() const
{
    return m_label && m_label->isVisible();
}

QString TWorkStrip::Text() const
{
    return m_label ? m_label->text() : QString();
}
