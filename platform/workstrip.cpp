#include "workstrip.h"

void TWorkStrip::Show(QWidget* host, const QString& text)
{
    if (!host)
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
        m_label->setMargin(2);
        m_label->setTextFormat(Qt::PlainText);
    }
    m_label->setText(text);
    const int height = m_label->sizeHint().height();
    m_label->setGeometry(0, qMax(0, host->height() - height), host->width(), height);
    m_label->raise();
    m_label->show();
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
