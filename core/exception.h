// The program's failures. Every failure is raised as one of these and caught at
// the single dispatch point (dispatch.h), which shows it in the exception box.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

    // Adds a line at the end of the message, after a CR LF: what the program
    // learnt of the failure on its way up, below the texts of whoever raised it.
    void AppendLine(const QString& line);

private:
    QString m_message;
    QByteArray m_what;  // UTF-8 copy kept alive for what()
};

// A silent failure: it ends the handler and shows nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception(QString()) {}
};
