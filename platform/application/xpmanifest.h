// Asks for the desktop theme's look of the standard controls. Qt draws them in
// the desktop's style already, so the component carries no behaviour.
#pragma once

#include <QObject>

class TXPManifest : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};
