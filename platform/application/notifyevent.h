// The shape of every event handler: it receives the object that raised the
// event and returns nothing.
#pragma once

#include <QObject>
#include <functional>

using TNotifyEvent = std::function<void(QObject* Sender)>;
